#include "platform/posix/directory.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "common/names.h"

namespace posix {

namespace {

Entry* entries = nullptr;

Entry* add(const char* name, unsigned char type) {
  const size_t length = strlen(name);
  Entry* e = static_cast<Entry*>(malloc(sizeof(Entry) + length + 1));
  if (e == nullptr) return nullptr;
  e->name = reinterpret_cast<char*>(e + 1);
  memcpy(e->name, name, length + 1);
  e->type = type;
  e->removed = false;
  e->next = entries;
  entries = e;
  return e;
}

// Reads every entry; false if the directory did not open, a read of it
// failed part-way or memory ran out, when some names may be missing.
bool read_directory() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      complete = errno == 0;
      break;
    }
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    if (add(d->d_name, d->d_type) == nullptr) {
      complete = false;
      break;
    }
  }
  closedir(dir);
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
