#include "platform/posix/directory.h"

#include <dirent.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace posix {

namespace {

// One name of the listing; it never moves, so a name handed out stays good.
struct Entry {
  Entry* next;
  char* name;
  bool guarded;  // a protected entry whose file is the one below
  dev_t device;
  ino_t inode;
};

Entry* entries = nullptr;
// Until the directory is read nothing is known, so nothing is taken on trust.
bool listed = false;
bool identified = false;

Entry* add(const char* name) {
  const size_t length = strlen(name);
  Entry* e = static_cast<Entry*>(malloc(sizeof(Entry) + length + 1));
  if (e == nullptr) return nullptr;
  e->name = reinterpret_cast<char*>(e + 1);
  memcpy(e->name, name, length + 1);
  e->guarded = false;
  e->next = entries;
  entries = e;
  return e;
}

Entry* find_exact(const char* name) {
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// strcasecmp folds ASCII letters only in the C locale, which is ours.
bool is_protected_name(const char* name, const char* const* names, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (strcasecmp(name, names[i]) == 0) return true;
  return false;
}

// Notes the file the entry leads to, links followed. An entry that leads to
// no file protects nothing; one whose file cannot be told makes the guard
// unsure.
void identify(Entry& e) {
  struct stat file;
  if (stat(e.name, &file) == 0) {
    e.guarded = true;
    e.device = file.st_dev;
    e.inode = file.st_ino;
  } else if (errno != ENOENT && errno != ENOTDIR) {
    identified = false;
  }
}

// Reads every entry; false if the directory did not open, a read of it
// failed part-way or memory ran out, when some names may be missing.
bool read_directory() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  bool whole = true;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      whole = errno == 0;
      break;
    }
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    if (add(d->d_name) == nullptr) {
      whole = false;
      break;
    }
  }
  closedir(dir);
  return whole;
}

}  // namespace

void take_listing(const char* const* names, unsigned count) {
  listed = read_directory();
  identified = true;
  // Unlisted, the exact names may still stand for files worth knowing.
  if (!listed) {
    for (unsigned i = 0; i < count; ++i) {
      struct stat file;
      if (find_exact(names[i]) == nullptr && lstat(names[i], &file) == 0 && add(names[i]) == nullptr)
        identified = false;
    }
  }
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (is_protected_name(e->name, names, count)) identify(*e);
}

const char* resolve_name(const char* name, bool& in_listing) {
  in_listing = false;
  if (!listed) return name;
  const char* best = nullptr;
  for (const Entry* e = entries; e != nullptr; e = e->next) {
    if (strcmp(e->name, name) == 0) {
      in_listing = true;
      return e->name;
    }
    if (strcasecmp(e->name, name) == 0 && (best == nullptr || strcmp(e->name, best) < 0)) best = e->name;
  }
  in_listing = best != nullptr;
  return in_listing ? best : name;
}

void add_entry(const char* name) {
  if (find_exact(name) == nullptr) add(name);
}

const char* protected_entry(const struct stat& file) {
  const char* first = nullptr;
  for (const Entry* e = entries; e != nullptr; e = e->next)
    if (e->guarded && e->device == file.st_dev && e->inode == file.st_ino &&
        (first == nullptr || strcmp(e->name, first) < 0))
      first = e->name;
  return first;
}

bool every_protected_file_known() { return listed && identified; }

}  // namespace posix
