// The run's one look at the current directory: the names it holds, matched
// as DOS matches them, without regard to ASCII letter case, and the names
// that the inputs which are links reach through.
#pragma once

namespace posix {

// Lists the current directory once, and follows, once, the chain of every
// entry that is a link and whose name equals one of inputs ignoring ASCII
// case. Without a whole listing the inputs' exact names are followed.
void take_listing(const char* const* inputs, unsigned count);

// The entry that name stands for: name itself if the directory holds it,
// else the first entry in byte order that equals it ignoring ASCII case,
// else name (a file still to be created). Without a whole listing the
// answer is always name.
const char* resolve_name(const char* name);

// True when the listing shows a regular file under exactly that name.
bool listed_as_file(const char* name);

// The input entry, the first in byte order, whose chain of links passes
// through a name of this directory that equals name ignoring ASCII case;
// null if none does.
const char* input_reaching_through(const char* name);

// Removes every entry that spells name in any letter case (the exact name
// alone without a whole listing), once each may be written or leads to
// nothing. False, with nothing removed, when one may not be written; false
// when a removal fails.
bool clear_name(const char* name);

// Removes the entry of exactly that name, as clear_name does.
bool clear_exact_name(const char* name);

// Adds a file the run created to the listing.
void add_entry(const char* name);

}  // namespace posix
