// File names as DOS matches them: without regard to ASCII letter case.
#pragma once

#include <limits.h>

namespace posix {

using NameBuffer = char[NAME_MAX + 1];

// The entry of the current directory that name stands for: name itself if
// such an entry exists, else the first entry in byte order that equals it
// ignoring ASCII case, else name unchanged (a file still to be created).
const char* resolve_name(const char* name, NameBuffer& found);

}  // namespace posix
