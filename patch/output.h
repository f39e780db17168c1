// Creating an output file without ever writing over an input.
#pragma once

#include "common/types.h"
#include "platform/platform.h"

// A file as the file system is asked for it, and as messages spell it.
struct FileName {
  const char* name;
  const char* shown;
};

// Files that no output may be: the run's inputs.
struct FileList {
  const FileName* files;
  u16 count;
};

// Creates the output for writing. When a file already under its name is one
// of keep, links followed, it says "%s is the same file as %s." and opens
// nothing; when the output cannot be created, it says cannot_create with the
// output's shown name. Either way it returns no_file, having said why.
platform::Handle create_output(const FileName& output, const FileList& keep,
                               const char* cannot_create);
