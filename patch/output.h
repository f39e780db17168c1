// Creating an output file without ever writing over an input.
#pragma once

#include "platform/platform.h"

// A file as the file system is asked for it, and as messages spell it.
struct FileName {
  const char* name;
  const char* shown;
};

// Creates the output for writing. When the file under its name is one of
// the files the run protects, links followed, it says "%s is the same file
// as %s." with the protected entry's own spelling and opens nothing; when
// the output cannot be created, it says cannot_create with the output's
// shown name. Either way it returns no_file, having said why.
platform::Handle create_output(const FileName& output, const char* cannot_create);
