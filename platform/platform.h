// The one seam between the conversion and the machine it runs on: files,
// the two console streams and the exit status. Everything else is
// freestanding and reaches the machine only through these functions.
#pragma once

#include "common/types.h"

namespace platform {

// A file handle; negative when no file is open.
using Handle = int;
constexpr Handle no_file = -1;

enum class Stream { out, err };

// Makes the process ready before any file is opened: a console stream that
// was closed at start is held so that no file takes its place, and a
// reader of the report that goes early costs the report, never an output.
// Where a report redirected into a file may fill its drive, where it
// stands is noted, so that it stops rather than overrun the drive.
void start();

// Takes the run's one look at the current directory, before any file is
// opened. It serves every later lookup of a name, matched without regard to
// ASCII letter case as DOS matches names, and it notes, once, which names of
// the directory the entries named as one of the count inputs reach through
// when they are links. A standard stream that is one of the inputs' own
// files ends the run here, with status 1 and nothing made. A system that
// shows no links and matches names on its own has nothing to look at.
void list_directory(const char* const* inputs, u16 count);

// Opens an existing file for binary reading; no_file when the name does not
// open, a directory under the name included.
Handle open_for_read(const char* name);

// Why create_for_write made no file: the input that reaches its file through
// the output's name, or no room on the disk; neither when the name could not
// be cleared or the file not made.
struct Refusal {
  const char* same_as = nullptr;
  bool disk_full = false;
};

// Makes the output as a new file for binary writing; no existing file is
// ever opened for writing. Whatever stands under the name, in any letter
// case, is removed first, so a link under it is replaced and what it led to
// keeps its bytes. It makes nothing, leaving every spelling of the name as
// it was, when an input reaches its file through that name or its file
// stands under it (hard links of a plain input aside), when a directory
// stands under any spelling, when the existing file may not be written, or
// when the name cannot be removed. Once the old file is gone, a create that
// fails, or a drive without room for the output, leaves nothing under the
// name. The room asked for is the length of the file opened for reading
// last, since every output has its input's length; and one output is made
// at a time, closed before the next is created.
Handle create_for_write(const char* name, Refusal& refusal);

// Reads up to count bytes: the number read, 0 at the end of the file, or -1
// on a read error.
int read(Handle file, u8* bytes, u16 count);

// Writes all count bytes; false if any of them could not be written.
bool write(Handle file, const u8* bytes, u16 count);

// Closes the file; false if data still held for it could not be written, or
// if an output does not hold every byte written to it.
bool close(Handle file);

// Writes bytes to a console stream as they stand, at once; false if any of
// them could not be written.
bool write_console(Stream stream, const char* bytes, u16 count);

// The command line's words after the program's name: the word at index,
// or nullptr past the last. A system that passes no command line has none.
const char* argument(u16 index);

// Ends the process with the given exit status.
[[noreturn]] void exit(int status);

}  // namespace platform
