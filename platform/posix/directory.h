// The run's one look at the current directory: the names it holds, matched
// as DOS matches them, without regard to ASCII letter case, and kept up to
// date with the names the program makes, moves and removes.
#pragma once

namespace posix {

// One name of the directory; it never moves, so a name handed out stays good.
struct Entry {
  Entry* next;
  char* name;
  unsigned char type;  // the listing's d_type
  bool removed;        // taken away by the run, until the run makes it again
};

// Reads the current directory once. Where it cannot be read whole, each of
// the count names is looked up as it stands, so that every later question
// has one listing to ask: its other spellings are then not seen.
void list_directory(const char* const* names, unsigned count);

// The entry of that exact name; null if none.
Entry* find_exact(const char* name);

// The index-th entry that spells name in any letter case; null past the last.
Entry* spelling(const char* name, unsigned index);

// Adds a name the run made, of the listing's type, or takes one away.
void add_entry(const char* name, unsigned char type);
void remove_entry(const char* name);

}  // namespace posix
