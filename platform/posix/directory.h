// The run's one look at the current directory: the names it holds, matched
// as DOS matches them, without regard to ASCII letter case, and the names
// that the inputs which are links reach through.
#pragma once

#include <sys/stat.h>

namespace posix {

// Lists the current directory once, and walks, once, the chain of every
// entry that may be a link and whose name equals one of inputs ignoring
// ASCII case. Without a complete listing the inputs' exact names are walked.
void list_directory(const char* const* inputs, unsigned count);

// The entry that name stands for: name itself if the directory holds it,
// else the first entry in byte order that equals it ignoring ASCII case,
// else name (a file still to be created). Without a complete listing the
// answer is always name.
const char* resolve_name(const char* name);

// True when the listing shows a regular file under exactly that name.
bool listed_as_file(const char* name);

// The input entry, the first in byte order, whose chain of links passes
// through a name of this directory that equals name ignoring ASCII case,
// or whose chain could not be walked to its end; null if none.
const char* input_reaching_through(const char* name);

// The input entry whose file, links followed, is the file that st
// describes; null if none is.
const char* input_of_file(const struct stat& st);

// What clearing a name came to: removed, or refused with nothing removed,
// same_as naming the input whose file stands under the name.
struct Clearing {
  bool cleared = false;
  const char* same_as = nullptr;
};

// Removes every entry that spells name in any letter case (the exact name
// alone without a complete listing). Each is looked at first: a directory,
// one that may not be written, or the file of an input under a name that is
// not a hard link of the input's own refuses the name, with nothing
// removed. A removal that fails refuses it too.
Clearing clear_name(const char* name);

// Removes the entry of exactly that name, as clear_name does.
Clearing clear_exact_name(const char* name);

// Adds a file the run created to the listing.
void add_entry(const char* name);

}  // namespace posix
