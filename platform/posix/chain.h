// The walk of an input's chain of links, part by part, as the system
// resolves the path when the input is opened.
#pragma once

#include <stddef.h>

namespace posix {

// Told each name of this directory that a walk passes through; false when
// it could not keep the name.
using NoteName = bool (*)(const char* input, const char* name, size_t length);

// Walks the path of input, an entry of this directory, to its end, telling
// note every name of this directory that a part of it passes through.
// False when the walk cannot be finished: a link that cannot be read, a
// folder whose place cannot be told, or a path too long to hold.
bool walk_chain(const char* input, NoteName note);

}  // namespace posix
