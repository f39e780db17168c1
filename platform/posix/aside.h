// What stands under an output's name is moved aside, to a name of the
// program's own in the same directory, until the output is whole: then it
// goes for good, or, when the output fails, it comes back.
#pragma once

namespace posix {

// The names of the program's own, tried in turn: HIRESGEN.~00 to
// HIRESGEN.~99. One that exists, as a leftover of a run that was cut
// short, is never written over.
constexpr unsigned most_asides = 100;

// Moves the entry name aside: moved, gone already (nothing stands under
// it by now), or failed, with nothing moved.
enum class Move { moved, gone, failed };
Move move_aside(const char* name);

// Whether anything is aside now.
bool anything_aside();

// Puts every name moved aside back, the last first.
void put_back();

// Removes what was moved aside, once the output that took its place is
// whole; a file that cannot be removed stays aside, whole.
void drop_aside();

}  // namespace posix
