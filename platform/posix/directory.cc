#include "platform/posix/directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <string.h>
#include <sys/stat.h>

#include "common/names.h"

namespace posix {

namespace {

Entry* entries = nullptr;

// The entries live in one block of the program's own, so that reading the
// directory asks for no memory: a quarter of a megabyte holds some
// thousands of names, and a directory of more is looked up name by name.
alignas(Entry) unsigned char arena[256 * 1024];
size_t arena_used = 0;

Entry* add(const char* name, unsigned char type) {
  const size_t length = strlen(name);
  const size_t size = (sizeof(Entry) + length + 1 + alignof(Entry) - 1) & ~(alignof(Entry) - 1);
  if (size > sizeof arena - arena_used) return nullptr;
  Entry* e = reinterpret_cast<Entry*>(arena + arena_used);
  arena_used += size;
  e->name = reinterpret_cast<char*>(e + 1);
  memcpy(e->name, name, length + 1);
  e->type = type;
  e->removed = false;
  e->next = entries;
  entries = e;
  return e;
}

// Reads every entry, straight from the kernel into a buffer of the
// program's own; false if the directory did not open, a read of it failed
// part-way or the block ran out, when some names may be missing.
bool read_directory() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(dirent64) static char buffer[32768];
  bool complete = true;
  for (;;) {
    const ssize_t got = getdents64(fd, reinterpret_cast<dirent64*>(buffer), sizeof buffer);
    if (got <= 0) {
      complete = got == 0;
      break;
    }
    for (ssize_t at = 0; at < got && complete;) {
      const dirent64* d = reinterpret_cast<const dirent64*>(buffer + at);
      at += d->d_reclen;
      if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
      complete = add(d->d_name, d->d_type) != nullptr;
    }
    if (!complete) break;
  }
  close(fd);
  return complete;
}

unsigned char type_of(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  return DT_UNKNOWN;
}

// A name the listing may have missed, looked up as it stands: added when
// something is there, or when what is there cannot be told.
void look_up(const char* name) {
  if (find_exact(name) != nullptr) return;
  struct stat st;
  if (lstat(name, &st) != 0) {
    if (errno != ENOENT) add(name, DT_UNKNOWN);
    return;
  }
  add(name, type_of(st.st_mode));
}

}  // namespace

void list_directory(const char* const* names, unsigned count) {
  if (read_directory()) return;
  for (unsigned i = 0; i < count; ++i) look_up(names[i]);
}

Entry* find_exact(const char* name) {
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (!e->removed && strcmp(e->name, name) == 0) return e;
  return nullptr;
}

Entry* spelling(const char* name, unsigned index) {
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (!e->removed && names::same_ignoring_case(e->name, name) && index-- == 0) return e;
  return nullptr;
}

void add_entry(const char* name, unsigned char type) {
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (strcmp(e->name, name) == 0) {
      e->removed = false;
      e->type = type;
      return;
    }
  add(name, type);
}

void remove_entry(const char* name) {
  Entry* e = find_exact(name);
  if (e != nullptr) e->removed = true;
}

}  // namespace posix
