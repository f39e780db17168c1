// An in-memory platform for unit tests: files are strings, faults are set
// per file, and the console streams are captured.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fake {

struct File {
  std::string bytes;
  bool directory = false;       // opens neither for reading nor for writing
  long read_fails_at = -1;      // a read that reaches this offset fails
  bool fails_once = false;      // and only that read: the next goes on from there
  long disk_space = -1;         // bytes that fit when written; -1 unlimited
  bool close_fails = false;     // closing after a write reports an error
  bool no_room = false;         // the disk under the name has no room at all
  bool read_only = false;       // may not be written, so it is not replaced
  bool stuck = false;           // cannot be removed, as in a read-only directory
  std::string through = {};     // the name this link reaches its file through
  long id = 0;                  // its inode: a copy made by assignment is a hard link
  std::string came_from = {};   // an old output moved from this name, until removed
};

extern std::map<std::string, File> files;
extern std::string out;       // standard output as written
extern std::string err;       // standard error as written
extern bool out_fails;        // every write to standard output fails
extern int open_handles;      // handles opened and not yet closed
extern int most_open;         // the most handles open at one time
extern std::vector<std::string> removed;  // each name whose old file went for good, in order
extern std::vector<std::string> created;  // each name a new file was put under, in order
extern bool listing_fails;    // list_directory cannot see the whole directory
extern const char* stream_into[3];  // what list_directory says the streams write into:
                                    // standard output into an input, standard error
                                    // into an input, standard output into an output
extern std::vector<std::string> arguments;  // the command line's words after the program's name
extern bool cannot_exchange;  // the file system has no exchange, as a FAT or network mount

// A fault at one call: the fail_at-th call of a primitive that can fail
// (counting from 0) fails in its way number fail_how, 0 or 1, where it has
// two (an exchange that is not there, or one that failed; a name that
// exists, or a failure). calls counts the calls made so far.
extern long fail_at;
extern int fail_how;
extern long calls;
extern bool listing_faulted;  // the fault fell on reading the directory

// Empties the file system and the console, and forgets a lost output.
void reset();

}  // namespace fake
