// How every output is made and put in place, so that its name holds the old
// file or the whole new one at every instant, and no input is lost:
//  1. the new file is made under a name of the program's own, exclusively,
//     written whole, closed, and its length checked;
//  2. it is renamed to the output's name without replacing where nothing
//     stands there, else exchanged with what stands, else, where the file
//     system cannot exchange, the old file is moved aside and the new one
//     renamed in;
//  3. every input that the change could reach is opened again, as the run
//     opens it, and must be the file it was; otherwise all goes back;
//  4. the old file is removed, and then the leftovers of the output's
//     names that a run cut short left behind.
// One output is made at a time.
#pragma once

#include "common/types.h"
#include "platform/platform.h"

namespace replace {

// A standard stream that writes into a file the run reads or replaces:
// any of these ends the run before anything is made; each names the file
// as the directory spells it. Where the stream may write into any of
// several such files, and none can be told as the one, *_or names the
// others, joined by " or ", beside the first in *_into_input.
struct Streams {
  const char* out_into_input = nullptr;
  const char* err_into_input = nullptr;
  const char* out_into_output = nullptr;
  const char* err_into_output = nullptr;
  const char* out_or = nullptr;
  const char* err_or = nullptr;
};

// The run's look at the directory, before any file is opened: the inputs
// are noted, and the streams checked against inputs and outputs.
Streams look(const char* const* inputs, u16 input_count, const char* const* outputs, u16 output_count);

// Opens an input under the spelling that stands for its name, and notes
// what it is at its open. One input is read at a time.
platform::Handle open_input(const char* name);

// Whether count bytes, read from the input's start, are all it held at its
// open, so that no read need look for its end: never where it told no size,
// as the files of some devices do not; its end is then proven by unchanged.
bool read_whole(platform::Handle input, unsigned long long count);

// Whether the input, after its last read, is of the size and the time of
// its last write that it had at its open: one that was cut short, grew or
// was written meanwhile gives no copy.
bool unchanged(platform::Handle input);

// Why begin made no file: no room on the drive, or, where the platform
// proves the inputs as it makes the file, the input that would no longer
// open as it did; otherwise the name could not be cleared or the file not
// made.
struct Refusal {
  bool disk_full = false;
  const char* same_as = nullptr;
};

// Makes the new file for the output name, to hold size bytes or a copy of
// the open file source, under a name of the program's own; nothing under
// the output's name is touched yet. A directory under the name refuses it.
platform::Handle begin(const char* name, platform::Size size, platform::Handle source, Refusal& refusal);

// Writes to the new file; false if any byte could not be written.
bool write(platform::Handle file, const u8* bytes, u16 count);

// How finish ended.
enum class Outcome {
  done,          // the output is whole in place, the old file gone
  not_whole,     // the new file could not be written whole: it is gone
  not_placed,    // it could not be put under the output's name: it is gone
  same_as,       // an input would no longer open as it did: all went back
  input_gone,    // an input does not open now: all went back
  input_changed, // an input changed under another hand: all went back
  look_failed,   // the look at an input failed: all went back
  old_left,      // in place, but the old file could not be removed
  leftover_left  // in place, but a leftover of its names could not be removed
};
struct Finished {
  Outcome outcome;
  // The input as the directory spells it, or for input_gone as the run
  // asks for it; the file left for old_left and leftover_left.
  const char* name = nullptr;
  bool leftovers_removed = false;
};

// Closes the new file and puts it in place, as above.
Finished finish(platform::Handle file);

// Gives up the new file, as after a failed read of its source: it goes.
void abandon(platform::Handle file);

}  // namespace replace
