#include "platform/posix/directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace posix {

namespace {

// One name of the listing; it never moves, so a name handed out stays good.
struct Entry {
  Entry* next;
  char* name;
  bool link;     // a symbolic link, as the listing says
  bool file;     // a regular file, as the listing says
  bool removed;  // unlinked by the run, until the run makes it again
};

// A name of this directory that an input's chain of links passes through.
struct Hop {
  Hop* next;
  const char* input;  // the input entry whose chain it is
  char* name;
};

Entry* entries = nullptr;
Hop* hops = nullptr;
// Until the directory is read nothing is known, so nothing is taken on trust.
bool whole = false;

Entry* add(const char* name, bool link, bool file) {
  const size_t length = strlen(name);
  Entry* e = static_cast<Entry*>(malloc(sizeof(Entry) + length + 1));
  if (e == nullptr) return nullptr;
  e->name = reinterpret_cast<char*>(e + 1);
  memcpy(e->name, name, length + 1);
  e->link = link;
  e->file = file;
  e->removed = false;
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
bool is_input_name(const char* name, const char* const* inputs, unsigned count) {
  for (unsigned i = 0; i < count; ++i)
    if (strcasecmp(name, inputs[i]) == 0) return true;
  return false;
}

// Reads every entry; false if the directory did not open, a read of it
// failed part-way or memory ran out, when some names may be missing.
bool read_directory() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return false;
  bool read_whole = true;
  for (;;) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      read_whole = errno == 0;
      break;
    }
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    // An entry of no stated type may be a link: readlink tells, if it is an input.
    const bool link = d->d_type == DT_LNK || d->d_type == DT_UNKNOWN;
    if (add(d->d_name, link, d->d_type == DT_REG) == nullptr) {
      read_whole = false;
      break;
    }
  }
  closedir(dir);
  return read_whole;
}

// An input whose chain could not be noted whole: it may reach through any
// name, so every output is refused for it.
const char* unknown_reach = nullptr;

void add_hop(const char* input, const char* name, size_t length) {
  if (length == 0) return;
  Hop* h = static_cast<Hop*>(malloc(sizeof(Hop) + length + 1));
  if (h == nullptr) {
    unknown_reach = input;
    return;
  }
  h->name = reinterpret_cast<char*>(h + 1);
  memcpy(h->name, name, length);
  h->name[length] = '\0';
  h->input = input;
  h->next = hops;
  hops = h;
}

// The current directory's real path, asked for the first time a chain
// leaves it by name; empty if it cannot be told.
const char* here() {
  static char real[PATH_MAX];
  static bool asked = false;
  if (!asked && realpath(".", real) == nullptr) real[0] = '\0';
  asked = true;
  return real;
}

// Notes each name of this directory that path, relative to it or
// absolute, passes through: the first component of a relative path, and
// the last component of a path whose folder is this directory.
void note_hops(const char* input, const char* path) {
  if (path[0] != '/') {
    const char* p = path;
    while (p[0] == '.' && p[1] == '/') p += 2;
    const size_t first = strcspn(p, "/");
    const bool dots = (first == 1 && p[0] == '.') || (first == 2 && p[0] == '.' && p[1] == '.');
    if (!dots) add_hop(input, p, first);
  }
  const char* slash = strrchr(path, '/');
  if (slash == nullptr || slash[1] == '\0') return;
  char folder[PATH_MAX];
  const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
  memcpy(folder, path, length);
  folder[length] = '\0';
  char real[PATH_MAX];
  if (here()[0] != '\0' && realpath(folder, real) != nullptr && strcmp(real, here()) == 0)
    add_hop(input, slash + 1, strlen(slash + 1));
}

// Follows the input entry's chain of links, as the system would, noting
// the names of this directory it passes through.
void follow(const char* input) {
  char path[PATH_MAX];
  if (strlen(input) >= sizeof path) return;  // no name of a listing is so long
  strcpy(path, input);
  for (int hop = 0; hop < 40; ++hop) {  // the system's own limit on a chain
    char target[PATH_MAX];
    const ssize_t got = readlink(path, target, sizeof target - 1);
    if (got < 0) return;  // the end of the chain: a file, or nothing
    target[got] = '\0';
    char next[PATH_MAX];
    const char* slash = strrchr(path, '/');
    const size_t folder = target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (folder + strlen(target) >= sizeof next) {
      unknown_reach = input;  // a path the system could not follow either
      return;
    }
    memcpy(next, path, folder);
    strcpy(next + folder, target);
    note_hops(input, next);
    strcpy(path, next);
  }
}

// May be written, links followed, or leads to nothing and only the entry
// itself goes.
bool writable_or_nothing(const char* name) {
  if (faccessat(AT_FDCWD, name, W_OK, 0) == 0) return true;
  return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;
}

}  // namespace

void take_listing(const char* const* inputs, unsigned count) {
  whole = read_directory();
  if (!whole) {
    // Unlisted, the exact names may still be links that reach an output.
    for (unsigned i = 0; i < count; ++i) follow(inputs[i]);
    return;
  }
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (e->link && is_input_name(e->name, inputs, count)) follow(e->name);
}

const char* resolve_name(const char* name) {
  if (!whole) return name;
  const char* best = nullptr;
  for (const Entry* e = entries; e != nullptr; e = e->next) {
    if (e->removed) continue;
    if (strcmp(e->name, name) == 0) return e->name;
    if (strcasecmp(e->name, name) == 0 && (best == nullptr || strcmp(e->name, best) < 0)) best = e->name;
  }
  return best != nullptr ? best : name;
}

bool listed_as_file(const char* name) {
  const Entry* e = whole ? find_exact(name) : nullptr;
  return e != nullptr && !e->removed && e->file;
}

const char* input_reaching_through(const char* name) {
  const char* first = unknown_reach;
  for (const Hop* h = hops; h != nullptr; h = h->next)
    if (strcasecmp(h->name, name) == 0 && (first == nullptr || strcmp(h->input, first) < 0)) first = h->input;
  return first;
}

bool clear_exact_name(const char* name) {
  return writable_or_nothing(name) && (unlink(name) == 0 || errno == ENOENT);
}

bool clear_name(const char* name) {
  if (!whole) return clear_exact_name(name);
  for (const Entry* e = entries; e != nullptr; e = e->next)
    if (!e->removed && strcasecmp(e->name, name) == 0 && !writable_or_nothing(e->name)) return false;
  for (Entry* e = entries; e != nullptr; e = e->next) {
    if (e->removed || strcasecmp(e->name, name) != 0) continue;
    if (unlink(e->name) != 0 && errno != ENOENT) return false;
    e->removed = true;
  }
  return true;
}

void add_entry(const char* name) {
  Entry* e = find_exact(name);
  if (e != nullptr) {
    e->removed = false;
  } else {
    add(name, false, true);
  }
}

}  // namespace posix
