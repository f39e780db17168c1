// Conversion jobs: load one input into the working image, patch it, write
// the result under a new name.
#pragma once

#include "patch/image.h"

// A file as the file system is asked for it, and as messages spell it.
struct FileName {
  const char* name;
  const char* shown;
};

struct ConversionJob {
  FileName inputs[2];        // tried in order; the second may be empty
  FileName output;           // "%s" in either takes the input's extension
  const char* header;        // "%s", if any, takes the extension, twice
  const PatchSet* patch_set;
  const char* read_failure;  // printed as it stands when no input opens
};

// The working image all jobs share, one after another.
extern WorkingImage working_image;

// 0 when the output was written in full, 1 after a failure, which has
// been reported on standard error.
int convert_image(const ConversionJob& job);

extern const ConversionJob vga_driver_job;
extern const ConversionJob vesa_driver_job;
extern const ConversionJob setup_job;
