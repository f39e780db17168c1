// The one seam between the conversion and the machine it runs on: small
// primitives over files, the two console streams and the exit status.
// What the run does with them, the making of every output and its proof,
// is written once in replace/; everything else is freestanding and
// reaches the machine only through these functions.
#pragma once

#include "common/types.h"

namespace platform {

// A file handle; negative when no file is open.
using Handle = int;
constexpr Handle no_file = -1;

enum class Stream { out, err };

// A file's length, as the room on a drive is counted: at least 32 bits.
using Size = unsigned long;

// Makes the process ready before any file is opened: a console stream that
// was closed at start is held so that no file takes its place, and a
// program reading the report that stops early loses only the report,
// never an output.
void start();

// --- The directory -------------------------------------------------------

// Reads the current directory once, before any file is opened; every
// later spelling() answers from it, kept up to date with the names this
// program makes, moves and removes. Where the directory cannot be read
// whole, each of the count names is looked up as it stands instead, and
// its other spellings are then not seen.
void read_directory(const char* const* names, u16 count);

// One name that stands in the directory.
struct Entry {
  const char* name;          // as the directory spells it
  bool may_lead_elsewhere;   // a link, or of a type the listing does not give
  bool folder;               // a directory, which no output may replace
};

// The index-th name of the directory that spells name in some ASCII
// letter case, as DOS matches names; false past the last.
bool spelling(const char* name, u16 index, Entry& entry);

// --- Names ---------------------------------------------------------------

// Renames from to to, never over anything that stands under to: done, or
// exists with nothing renamed, or failed with nothing renamed.
enum class Renamed { done, exists, failed };
Renamed rename_new(const char* from, const char* to);

// Swaps the files under two names that both stand, in one step, so that
// each name holds one of the two files at every instant: done; cannot,
// where the file system has no such step, with nothing changed; or failed.
enum class Exchanged { done, cannot, failed };
Exchanged exchange(const char* a, const char* b);

// Removes the name; false if it still stands.
bool remove(const char* name);

// Whether what stands under name, or nothing, may be replaced by a new
// file: not a directory, nor a file that may not be written; a link to
// nothing may go. Answered by asking the file system again, not the
// listing. Where something stands, old is its stamp.
struct Stamp;
bool may_replace(const char* name, Stamp& old);

// Whether the drive of name has room for a new file of size bytes, or, where
// source is an open file, of that file's length, counting as free what
// stands under name now. A file system that counts no room always has it,
// and asks nothing: a full disk shows at write.
bool room_for(const char* name, Size size, Handle source);

// --- Stamps --------------------------------------------------------------

// What a name opens to, as told by the file system when asked: the device
// and inode where it keeps them, and the size and time of the last write.
// nothing opens; a plain file; something else; or the look itself failed
// (an I/O error, no permission, no memory), so what stands is not known.
enum class Kind : u8 { none, file, other, unknown };
struct Stamp {
  Kind kind = Kind::none;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  unsigned long long size = 0;
  long long seconds = 0;
  long nanoseconds = 0;
  unsigned long links = 0;  // the names the file has, where the file system tells
};

// Opens name as open_for_read opens it, not from a cached look, and tells
// what it opens to; closes it again.
Stamp stamp(const char* name);

// What name leads to as the file system tells it at a look, which it may
// answer from what it remembers: cheaper than a stamp, never a proof. With
// follow false, the entry itself, a link as a link; nothing is opened.
Stamp look(const char* name, bool follow = true);

// What a console stream writes into: a plain file, or other.
Stamp stamp(Stream stream);

// What an open file is now, asked of the file system itself.
Stamp stamp(Handle file);

// The path a console stream is open on, where the system tells it, else
// null; what it returns lasts until the next call.
const char* stream_path(Stream stream);

// Opens the file a console stream writes into for binary reading, from its
// start; no_file where it cannot.
Handle open_stream(Stream stream);

// Whether two stamps are one file. Asked twice by one name: the same size
// and time of the last write, which every file system keeps, where a
// network one may make the device and inode up, or keep them for a path
// whose file has changed; and, on a file system that keeps one inode
// number for each file, the same inode. Asked by two paths (a stream's and a name's): on
// one device the same inode; on two, as a network mount of the same
// directory shows it, the same non-zero size and time, to the second where
// either keeps no finer time.
bool same_file(const Stamp& a, const Stamp& b, bool two_paths);

// --- Files ---------------------------------------------------------------

// Makes a new, empty file for binary writing under name, only where nothing
// stands, not even a link to nothing; exists is set when something did.
// output is the name the file is made for, which a platform that shows
// its files by name (the page) may show it under until it is renamed.
Handle create_new(const char* name, const char* output, bool& exists);

// Opens an existing file for binary reading; no_file when the name does not
// open to a plain file: a directory, a FIFO or a device under the name does
// not, and a FIFO does not hold the run.
Handle open_for_read(const char* name);

// Reads up to count bytes: the number read, 0 at the end of the file, or -1
// on a read error.
int read(Handle file, u8* bytes, u16 count);

// Writes all count bytes; false if any of them could not be written.
bool write(Handle file, const u8* bytes, u16 count);

// The length of an open file as the file system holds it now; false when
// it cannot be told.
bool file_length(Handle file, Size& length);

// Closes the file; false if data still held for it could not be written.
bool close(Handle file);

// --- Console, command line, exit -----------------------------------------

// Writes bytes to a console stream as they stand, at once; false if any of
// them could not be written.
bool write_console(Stream stream, const char* bytes, u16 count);

// The command line's words after the program's name: the word at index,
// or nullptr past the last. A system that passes no command line has none.
const char* argument(u16 index);

// Ends the process with the given exit status.
[[noreturn]] void exit(int status);

}  // namespace platform

// The program, in the core: the entry point of every build, called by each
// platform's start-up (the hosted main, the DOS start-up and the page). It
// never returns.
extern "C" [[noreturn]] void hiresgen_main();

#include "platform/whole_files.h"
