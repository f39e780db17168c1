// The entry points of a platform that makes each output whole by itself:
// the DOS program's, until it stands on the primitives of platform.h.
// replace/whole_files.cc runs the core's outputs over them.
#pragma once

#include "common/types.h"

namespace platform {

// What the look at the directory found: a standard stream that writes into
// a file the run reads or replaces; each names the file as the directory
// spells it.
struct Listing {
  const char* out_into_input = nullptr;
  const char* err_into_input = nullptr;
  const char* out_into_output = nullptr;
};

// Takes the run's one look at the current directory, before any file is
// opened, and notes what each input opens to.
Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs,
                       u16 output_count);

// The length of a file opened for reading, as the room for its output is
// judged; 0 on a platform that judges no room.
Size length(Handle file);

// Why create_for_write made no file: the input that would no longer open
// as it did, or no room on the disk; neither when the name could not be
// cleared or the file not made.
struct Refusal {
  const char* same_as = nullptr;
  bool disk_full = false;
};

// Makes the output under its name, of size bytes once written, having
// moved aside what stood there and proven every input.
Handle create_for_write(const char* name, Size size, Refusal& refusal);

// Closes an output that is not whole: it is removed, and what stood under
// its name put back. close() of an output made so keeps it for good when
// it is whole.
void abandon(Handle output);

}  // namespace platform
