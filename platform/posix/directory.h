// The run's one look at the current directory: the names it holds, matched
// as DOS matches them, without regard to ASCII letter case.
#pragma once

#include <sys/stat.h>

namespace posix {

// One name of the directory; it never moves, so a name handed out stays good.
struct Entry {
  Entry* next;
  char* name;
  unsigned char type;  // the listing's d_type
  bool removed;        // taken away by the run, until the run makes it again
  bool looked;         // st holds the entry's own lstat, or gone says none
  bool gone;
  struct stat st;
};

// Reads the current directory once. Where it cannot be read whole, each of
// the count names is looked up as it stands, so that every later question
// has one listing to ask: its other spellings are then not seen.
void list_directory(const char* const* names, unsigned count);

// The entry that name stands for: the one of that exact name, else the
// first in byte order that equals it ignoring ASCII case; null if none.
Entry* find(const char* name);

// The name to open or make for name: the entry's, or name itself.
const char* resolve_name(const char* name);

// Calls visit with every entry that spells name in any letter case, until
// it returns false; false then, else true.
bool each_spelling(const char* name, bool (*visit)(Entry& e, void* context), void* context);

// The entry's own lstat, asked once; false when it cannot be told.
bool look(Entry& e);

// The same asked again, for what the run is about to move: a look at the
// start, for the streams, may be old by then.
bool look_again(Entry& e);

// Adds a file the run created to the listing, or takes one away.
void add_entry(const char* name);
void remove_entry(const char* name);

}  // namespace posix
