// Making an output file as a new file, never over an input, and putting it
// in place once it is whole; each failure said once.
#pragma once

#include "platform/platform.h"

// A file as the file system is asked for it, and as messages spell it.
struct FileName {
  const char* name;
  const char* shown;
};

// Makes the new file for the output, to hold size bytes or a copy of the
// open file source. When the disk has no room for it, it says "Could not
// write to %s."; when it cannot be made, cannot_create with the output's
// shown name. Each way it returns no_file, having said why.
platform::Handle create_output(const FileName& output, platform::Size size, platform::Handle source,
                               const char* cannot_create);

// Writes to the output; false if any byte could not be written.
bool write_output(platform::Handle output, const u8* bytes, u16 count);

// Puts the output, written whole, in place: true when it stands there and
// what stood before is gone. Otherwise says why, once: "Could not write to
// %s." when it is not whole; "%s is the same file as %s." when an input
// would no longer open as it did through the output's name, with that
// input's own spelling; the input's own line, as say_cannot_open gives it,
// when it does not open once all is back; "%s changed during the run: %s
// is not made." when another hand changed it; "Could not look at %s: %s is
// not made." when the look at it failed;
// cannot_create when it cannot be put under its name; a file left that
// could not be removed, and what it holds. The leftovers of the output's
// names, which a run cut short leaves, are removed once it stands, and
// that is said on standard output.
bool finish_output(platform::Handle output, const FileName& name, const char* cannot_create);

// Says that the input, as the run asks for it, does not open, in the words
// of the job that reads it. The run gives it, as it knows the jobs.
void say_cannot_open(const char* input);

// Gives up an output that is not whole, as after a failed read of its source.
void abandon_output(platform::Handle output);
