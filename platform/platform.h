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
// program reading the report that stops early loses only the report,
// never an output.
// Where a report redirected into a file may fill its drive, where it
// stands is noted, so that it stops rather than overrun the drive.
void start();

// A file's length, as the room on a drive is counted: at least 32 bits.
using Size = unsigned long;

// What the run's one look at the directory found: a standard stream that
// writes into a file the run reads or replaces. Any of these ends the run
// before anything is made; each names the file as the directory spells it.
struct Listing {
  const char* out_into_input = nullptr;   // standard output is this input's file
  const char* err_into_input = nullptr;   // standard error is this input's file
  const char* out_into_output = nullptr;  // standard output is the file under this output's name
};

// Takes the run's one look at the current directory, before any file is
// opened. It serves every later lookup of a name, matched without regard to
// ASCII letter case as DOS matches names, and notes what each of the
// input_count inputs opens to, so that a later output can prove that it
// took no input away. The output_count outputs are the names the run may
// replace.
Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs,
                       u16 output_count);

// Opens an existing file for binary reading; no_file when the name does not
// open to a plain file: a directory, a FIFO or a device under the name does
// not, and a FIFO does not hold the run.
Handle open_for_read(const char* name);

// The length of a file opened for reading, as the room for its output is
// judged; 0 on a platform that judges no room, which never needs it.
Size length(Handle file);

// Why create_for_write made no file: the input that would no longer open
// as it did once the output stood under its name, or no room on the disk;
// neither when the name could not be cleared or the file not made.
struct Refusal {
  const char* same_as = nullptr;
  bool disk_full = false;
};

// Makes the output as a new file for binary writing, of size bytes once
// written; no existing file is ever opened for writing. Whatever stands
// under the name, in any letter case, is first moved aside to a name of
// the program's own, never over one that exists; then every input must
// still open as it did at the look, or everything moved goes back and the
// input is named in the refusal. A directory, or a file that may not be
// written, under the name refuses it with nothing moved; so does a drive
// without room for the output. What was moved aside stays there until the
// output is closed whole. One output is made at a time.
Handle create_for_write(const char* name, Size size, Refusal& refusal);

// Reads up to count bytes: the number read, 0 at the end of the file, or -1
// on a read error.
int read(Handle file, u8* bytes, u16 count);

// Writes all count bytes; false if any of them could not be written.
bool write(Handle file, const u8* bytes, u16 count);

// Closes the file; false if data still held for it could not be written, or
// if an output does not hold every byte written to it. An output closed
// whole replaces for good what stood under its name; one that is not whole
// is removed, and what stood there put back.
bool close(Handle file);

// Closes an output that is not whole, as after a failed read of its
// source: it is removed, and what stood under its name put back.
void abandon(Handle output);

// Writes bytes to a console stream as they stand, at once; false if any of
// them could not be written.
bool write_console(Stream stream, const char* bytes, u16 count);

// The command line's words after the program's name: the word at index,
// or nullptr past the last. A system that passes no command line has none.
const char* argument(u16 index);

// Ends the process with the given exit status.
[[noreturn]] void exit(int status);

}  // namespace platform
