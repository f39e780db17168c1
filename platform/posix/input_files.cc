#include "platform/posix/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <string.h>

#include "common/names.h"
#include "platform/posix/directory.h"

namespace posix {

namespace {

// The entry an input name stands for, and what it opened to.
struct Input {
  const char* entry;  // as the directory spells it; null when not there
  bool may_be_link;
  bool asked;
  bool opens;         // to a plain file, as an input must
  struct stat file;
};

constexpr unsigned most_inputs = 8;
Input inputs[most_inputs];
unsigned input_count = 0;

void ask(Input& i) {
  i.asked = true;
  i.opens = i.entry != nullptr && stat(i.entry, &i.file) == 0 && S_ISREG(i.file.st_mode);
}

}  // namespace

void ask_every_input() {
  for (unsigned k = 0; k < input_count; ++k)
    if (!inputs[k].asked) ask(inputs[k]);
}

namespace {

// One file, asked twice by one name: its device and inode, or, on a file
// system that makes inodes up, its size and modification time.
bool same_file(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// One file, asked by two paths: a stream's and a name's. On another
// device, as a network mount of the same directory shows it with inodes
// of its own, the same size and modification time, to the second where
// that file system keeps no finer time. Empty files made in one tick of
// the clock share both, so they are told by device and inode alone.
bool same_file_elsewhere(const struct stat& a, const struct stat& b) {
  if (a.st_dev == b.st_dev || a.st_size == 0) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  const bool coarse = a.st_mtim.tv_nsec == 0 || b.st_mtim.tv_nsec == 0;
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         (coarse || a.st_mtim.tv_nsec == b.st_mtim.tv_nsec);
}

// What an input opens to now. A plain file's entry is asked for its
// file; a link is opened, since a network file system may answer a look
// from what it remembers, but must go to the server to open.
bool opens_now(const Input& i, struct stat& now) {
  if (!i.may_be_link) return stat(i.entry, &now) == 0 && S_ISREG(now.st_mode);
  const int fd = open(i.entry, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool file = fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
  close(fd);
  return file;
}

void keep_first(const char*& first, const char* name) {
  if (first == nullptr || names::before(name, first)) first = name;
}

}  // namespace

void note_inputs(const char* const* names, unsigned count) {
  input_count = 0;
  for (unsigned k = 0; k < count && k < most_inputs; ++k) {
    Input& i = inputs[input_count++];
    const Entry* e = find(names[k]);
    i.entry = e != nullptr ? e->name : nullptr;
    i.may_be_link = e != nullptr && (e->type == DT_LNK || e->type == DT_UNKNOWN);
    i.asked = false;
    i.opens = false;
    if (e == nullptr || i.may_be_link || e->type != DT_REG) ask(i);
  }
}

bool any_input_may_be_a_link() {
  for (unsigned k = 0; k < input_count; ++k)
    if (inputs[k].may_be_link) return true;
  return false;
}

const char* input_that_changed() {
  ask_every_input();
  const char* first = nullptr;
  for (unsigned k = 0; k < input_count; ++k) {
    const Input& i = inputs[k];
    if (i.entry == nullptr) continue;
    struct stat now;
    const bool opens = opens_now(i, now);
    if (opens != i.opens || (opens && !same_file(now, i.file))) keep_first(first, i.entry);
  }
  return first;
}

const char* input_whose_file_is(const struct stat& st) {
  ask_every_input();
  const char* first = nullptr;
  for (unsigned k = 0; k < input_count; ++k)
    if (inputs[k].opens && same_file_elsewhere(st, inputs[k].file)) keep_first(first, inputs[k].entry);
  return first;
}

namespace {
struct Wanted {
  const struct stat* st;
  const char* found;
};

bool is_the_stream(Entry& e, void* context) {
  Wanted& w = *static_cast<Wanted*>(context);
  if (!look(e) || e.gone || !S_ISREG(e.st.st_mode) || !same_file_elsewhere(*w.st, e.st)) return true;
  keep_first(w.found, e.name);
  return true;
}
}  // namespace

const char* output_whose_file_is(const struct stat& st, const char* const* outputs, unsigned count) {
  Wanted w{&st, nullptr};
  for (unsigned k = 0; k < count; ++k) each_spelling(outputs[k], is_the_stream, &w);
  return w.found;
}

}  // namespace posix
