// The files of the run's inputs, links followed, so that an entry under an
// output's name, or a standard stream, can be told to be one of them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace posix {

// Notes an input entry and asks for its file at once; type is the
// listing's d_type, DT_UNKNOWN when unlisted. False when memory ran out.
bool note_input_file(const char* name, unsigned char type);

// The input whose file st is, under a name that is not a hard link of the
// input's own entry, a plain file; null if none. A match is asked again, as
// a de-duplicator may have linked the names since the first look.
const char* input_by_another_name(const struct stat& st);

// The input whose file st is; null if none.
const char* input_with_file(const struct stat& st);

}  // namespace posix
