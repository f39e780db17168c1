// The directory of one run: the files the page picked, which it lays down
// in memory before the run, and the files the run makes. Names match as
// DOS matches them, without regard to ASCII letter case.
#pragma once

namespace web {

// One name of the directory and the page's file under it. The page writes
// each picked file's entry; the run renames, swaps and removes entries,
// never the page's files themselves.
struct Entry {
  const char* name;  // NUL-terminated UTF-8
  int file;          // the page's number for the file
  int removed;       // nonzero once the name has gone from the directory
};

// Where the page writes the picked files' names, one after another, each
// NUL-terminated: the first free byte past the module's own memory.
char* names();

// Takes the count names the page wrote from names() up to end as the
// directory, the page's file number of each its place among them, and
// lays their entries past end, growing memory as it needs: the first byte
// past the entries, or null when memory cannot hold them.
char* lay_listing(unsigned count, char* end);

// The name of the page's file number file, or null if no entry has it.
const char* name_of(int file);

// Whether a and b are the same name as DOS matches them: equal but for
// ASCII letter case.
bool same_name(const char* a, const char* b);

// The entry that name stands for: the one of that exact name, else the
// first in byte order that equals it ignoring ASCII case; null if none.
Entry* find(const char* name);

// The entry of exactly that name; null if none.
Entry* find_exact(const char* name);

// The index-th entry that spells name in any letter case; null past the last.
Entry* spelling(const char* name, unsigned index);

// Whether the page's file number file is one the run made, not one it picked.
bool made_by_the_run(int file);

// Adds a name for the page's file number file; false when no more can be
// held, or the name is too long. A run keeps a few at a time.
bool add_entry(const char* name, int file);

}  // namespace web
