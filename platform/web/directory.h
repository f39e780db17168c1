// The directory of one run: the files the page picked, which it lays down
// in memory before the run, and the outputs the run makes. Names match as
// DOS matches them, without regard to ASCII letter case.
#pragma once

namespace web {

// One name of the directory and the page's file under it. The page writes
// each picked file's entry; the run only ever marks one removed.
struct Entry {
  const char* name;  // NUL-terminated UTF-8
  int file;          // the page's number for the file
  int removed;       // nonzero once an output has taken the name's place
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
const Entry* find(const char* name);

// Takes every entry that spells name in any letter case out of the
// directory; the page's files themselves are never touched.
void clear_name(const char* name);

// The longest name of an output, with its terminator: the run's have 12
// letters at most.
constexpr unsigned name_capacity = 32;

// Copies name into to; false if it is too long for an output.
bool copy_name(char (&to)[name_capacity], const char* name);

// Adds an output the run made; false when no more can be held. The run
// makes seven.
bool add_entry(const char (&name)[name_capacity], int file);

}  // namespace web
