// What each input name opened to at the run's look at the directory, so
// that an output can prove that it took no input away, and a standard
// stream can be told to write into an input or an output.
#pragma once

#include <sys/stat.h>

namespace posix {

// Notes the count input names; an input that is a link, or whose type the
// listing does not give, is asked for its file at once, since a new name
// beside it may change where it leads. A plain file's entry cannot change
// so, and is asked only when an identity is first wanted.
void note_inputs(const char* const* inputs, unsigned count);

// Asks every input not yet asked for its file, before anything is moved.
void ask_every_input();

// Whether some input is, or may be, a link: only then can a new file
// change what an input opens.
bool any_input_may_be_a_link();

// The first input, in byte order, that no longer opens as it did at the
// look: to nothing where it opened, to another file, or to a file where
// it opened nothing; null when every input opens as it did.
const char* input_that_changed();

// Whether st, a standard stream's file, is the file that an input name
// opened to, or the entry under an output's name: the same device and
// inode, or on another device a file of the same size and modification
// time to the second, as a network mount of the same directory shows it.
// The name as the directory spells it; null if none.
const char* input_whose_file_is(const struct stat& st);
const char* output_whose_file_is(const struct stat& st, const char* const* outputs, unsigned count);

}  // namespace posix
