// Conversion jobs: load one input into the working image, patch it, write
// the result under a new name.
#pragma once

#include "patch/image.h"
#include "patch/output.h"
#include "patch/rules.h"

struct ConversionJob {
  FileName inputs[2];            // tried in order; the second may be empty
  FileName output;               // "%s" in either takes the input's extension
  const char* header;            // "%s", if any, takes the extension, twice
  const PatchSet* patch_set;
  const char* no_input_message;  // printed as it stands when no input opens
};

// status::ok when the output was written in full, status::failed after a
// failure, which has been reported on standard error.
int convert_image(const ConversionJob& job);
