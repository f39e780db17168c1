// The run's one look at the current directory: the names it holds, matched
// as DOS matches them, without regard to ASCII letter case, and the files of
// the entries that no output may be.
#pragma once

#include <sys/stat.h>

namespace posix {

// Lists the current directory once and notes, links followed, the file of
// every entry whose name equals one of names ignoring ASCII case.
void take_listing(const char* const* names, unsigned count);

// The entry that name stands for: name itself if the directory holds it,
// else the first entry in byte order that equals it ignoring ASCII case,
// else name (a file still to be created). listed tells whether the listing
// holds the answer. Without a whole listing the answer is always name.
const char* resolve_name(const char* name, bool& listed);

// Adds a file the run created to the listing.
void add_entry(const char* name);

// The protected entry whose file is file, the first in byte order if more
// than one; null if none is.
const char* protected_entry(const struct stat& file);

// True when every protected file is known: the whole directory was listed
// and each protected entry's file identified. When false, a file that is
// a link, or has another name, may be a protected file seen by no one.
bool every_protected_file_known();

}  // namespace posix
