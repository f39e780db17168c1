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
// was closed at start is held so that no file takes its place.
void start();

// Takes the run's one look at the current directory, before any file is
// opened. Every entry whose name equals one of the count names without
// regard to ASCII letter case, whether or not the run reads it, is
// protected: create_for_write never writes the file it leads to, links
// followed. The same look serves every later lookup of a name. A system
// that shows no links has nothing to protect this way.
void protect(const char* const* names, u16 count);

// Opens an existing file for binary reading; no_file when the name does not
// open, a directory under the name included.
Handle open_for_read(const char* name);

// Creates the file for binary writing, or empties it if it exists. It never
// writes a protected file: when the name stands for one, links followed, it
// returns no_file and points same_as at that entry's name as the directory
// spells it. It also returns no_file, leaving same_as as it was, when the
// name does not open (a link to nothing included) or when it cannot be sure
// that the file is none of the protected ones. Where links are shown to the
// program only from outside (DOS over a host directory), the name is removed
// first, so a link under it is broken rather than written through.
Handle create_for_write(const char* name, const char*& same_as);

// Reads up to count bytes: the number read, 0 at the end of the file, or -1
// on a read error.
int read(Handle file, u8* bytes, u16 count);

// Writes all count bytes; false if any of them could not be written.
bool write(Handle file, const u8* bytes, u16 count);

// Closes the file; false if data still held for it could not be written.
bool close(Handle file);

// Writes bytes to a console stream as they stand, at once; false if any of
// them could not be written.
bool write_console(Stream stream, const char* bytes, u16 count);

// Ends the process with the given exit status.
[[noreturn]] void exit(int status);

}  // namespace platform
