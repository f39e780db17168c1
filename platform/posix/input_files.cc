#include "platform/posix/input_files.h"

#include <dirent.h>
#include <stdlib.h>

namespace posix {

namespace {

// An input entry and its file, links followed.
struct Input {
  Input* next;
  const char* name;
  unsigned char type;  // the listing's d_type, DT_UNKNOWN when unlisted
  bool opens;          // the name leads to a file
  struct stat file;   // its file's stat, when it opens
  bool hard_linked;  // a plain file, not a link, with another name
};

Input* inputs = nullptr;

// Asks for the input's file, links followed, and whether its entry is a
// plain file with another name. One that opens nothing has no file.
void identify(Input* i) {
  struct stat st;
  bool plain = i->type == DT_REG;
  i->opens = false;
  if (i->type == DT_UNKNOWN) {
    if (lstat(i->name, &st) != 0) return;
    plain = !S_ISLNK(st.st_mode);
  }
  if ((!plain || i->type != DT_UNKNOWN) && stat(i->name, &st) != 0) return;
  i->opens = true;
  i->file = st;
  i->hard_linked = plain && S_ISREG(st.st_mode) && st.st_nlink >= 2;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// One file: the same device and inode, or, on another device, the same
// inode, size and times, as a mirroring file system that passes the
// underlying file's stat through shows it under a device of its own.
bool same_file(const Input* i, const struct stat& st) {
  if (!i->opens || i->file.st_ino != st.st_ino) return false;
  if (i->file.st_dev == st.st_dev) return true;
  return i->file.st_size == st.st_size && same_time(i->file.st_mtim, st.st_mtim) &&
         same_time(i->file.st_ctim, st.st_ctim);
}

}  // namespace

bool note_input_file(const char* name, unsigned char type) {
  Input* i = static_cast<Input*>(malloc(sizeof(Input)));
  if (i == nullptr) return false;
  i->name = name;
  i->type = type;
  identify(i);
  i->next = inputs;
  inputs = i;
  return true;
}

const char* input_by_another_name(const struct stat& st) {
  for (Input* i = inputs; i != nullptr; i = i->next) {
    if (!same_file(i, st)) continue;
    identify(i);
    if (same_file(i, st) && !i->hard_linked) return i->name;
  }
  return nullptr;
}

const char* input_with_file(const struct stat& st) {
  for (const Input* i = inputs; i != nullptr; i = i->next)
    if (same_file(i, st)) return i->name;
  return nullptr;
}

}  // namespace posix
