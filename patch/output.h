// Creating an output file as a new file, never over an input.
#pragma once

#include "platform/platform.h"

// A file as the file system is asked for it, and as messages spell it.
struct FileName {
  const char* name;
  const char* shown;
};

// Creates the output for writing, to hold size bytes. When an input would
// no longer open as it did with the output under its name, it says "%s is the same file as %s." with that input's
// own spelling; when the disk has no room for it, "Could not write to %s.";
// when the output cannot be made, cannot_create with the output's shown
// name. Each way it returns no_file, having said why.
platform::Handle create_output(const FileName& output, platform::Size size, const char* cannot_create);
