// The one seam between the conversion and the machine it runs on: files,
// the two console streams and the exit status. Everything else is
// freestanding and reaches the machine only through these functions.
#pragma once

using u8 = unsigned char;
using u16 = unsigned short;

namespace platform {

// A file handle; negative when no file is open.
using Handle = int;
constexpr Handle no_file = -1;

enum class Stream { out, err };

// Opens an existing file for binary reading; no_file when the name does not
// open, a directory under the name included.
Handle open_for_read(const char* name);

// Creates the file for binary writing, or truncates it if it exists.
Handle create_for_write(const char* name);

// Reads up to count bytes: the number read, 0 at the end of the file, or -1
// on a read error.
int read(Handle file, u8* bytes, u16 count);

// Writes all count bytes; false if any of them could not be written.
bool write(Handle file, const u8* bytes, u16 count);

// Closes the file; false if data still held for it could not be written.
bool close(Handle file);

// Writes bytes to a console stream as they stand, at once.
void write_console(Stream stream, const char* bytes, u16 count);

// Ends the process with the given exit status.
[[noreturn]] void exit(int status);

}  // namespace platform
