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

// Fills a name format's "%s" with the extension; names are short and
// fixed. Also at compile time, where the run's names are derived.
constexpr u16 name_capacity = 16;
constexpr void form_name(char (&out)[name_capacity], const char* format, const char* extension) {
  unsigned used = 0;
  for (const char* p = format; *p != '\0' && used + 1 < name_capacity; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      for (const char* e = extension; *e != '\0' && used + 1 < name_capacity; ++e) out[used++] = *e;
      ++p;
    } else {
      out[used++] = *p;
    }
  }
  out[used] = '\0';
}

// The extension of an input's name: its last three letters.
constexpr const char* extension_of(const char* name) {
  const char* end = name;
  while (*end != '\0') ++end;
  return end - 3;
}

// status::ok when the output was written in full, status::failed after a
// failure, which has been reported on standard error.
int convert_image(const ConversionJob& job);
