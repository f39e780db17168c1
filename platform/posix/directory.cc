#include "platform/posix/directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/chain.h"
#include "platform/posix/input_files.h"

namespace posix {

namespace {

// One name of the listing; it never moves, so a name handed out stays good.
struct Entry {
  Entry* next;
  char* name;
  unsigned char type;  // the listing's d_type
  bool removed;        // unlinked by the run, until the run makes it again
  bool looked;         // st holds the entry's own lstat, or gone says none
  bool gone;
  struct stat st;
};

// A name of this directory that an input's chain of links passes through.
struct Hop {
  Hop* next;
  const char* input;  // the input entry whose chain it is
  char* name;
};

Entry* entries = nullptr;
Hop* hops = nullptr;
bool inputs_asked = false;
const char* const* input_names = nullptr;
unsigned input_count = 0;
// Until the directory is read through nothing is known, so nothing is
// taken on trust.
bool listing_complete = false;
// An input whose chain could not be walked or noted whole: it may reach
// through any name, so every output is refused for it.
const char* unknown_reach = nullptr;

bool may_be_link(const Entry* e) { return e->type == DT_LNK || e->type == DT_UNKNOWN; }

Entry* add(const char* name, unsigned char type) {
  const size_t length = strlen(name);
  Entry* e = static_cast<Entry*>(malloc(sizeof(Entry) + length + 1));
  if (e == nullptr) return nullptr;
  e->name = reinterpret_cast<char*>(e + 1);
  memcpy(e->name, name, length + 1);
  e->type = type;
  e->removed = false;
  e->looked = false;
  e->gone = false;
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
bool is_input_name(const char* name) {
  for (unsigned i = 0; i < input_count; ++i)
    if (strcasecmp(name, input_names[i]) == 0) return true;
  return false;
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

void keep_first(const char*& first, const char* input) {
  if (first == nullptr || strcmp(input, first) < 0) first = input;
}

bool add_hop(const char* input, const char* name, size_t length) {
  Hop* h = static_cast<Hop*>(malloc(sizeof(Hop) + length + 1));
  if (h == nullptr) return false;
  h->name = reinterpret_cast<char*>(h + 1);
  memcpy(h->name, name, length);
  h->name[length] = '\0';
  h->input = input;
  h->next = hops;
  hops = h;
  return true;
}

void walk(const char* input) {
  if (!walk_chain(input, add_hop)) keep_first(unknown_reach, input);
}

void note_input(const char* name, unsigned char type) {
  if (!note_input_file(name, type)) keep_first(unknown_reach, name);
}

// Asks, once and only when an identity is first wanted, for the file of
// every input entry, so that a run with no outputs yet spends no call on it.
void ask_inputs() {
  if (inputs_asked) return;
  inputs_asked = true;
  if (listing_complete) {
    for (const Entry* e = entries; e != nullptr; e = e->next)
      if (!e->removed && is_input_name(e->name)) note_input(e->name, e->type);
  } else {
    for (unsigned i = 0; i < input_count; ++i) note_input(input_names[i], DT_UNKNOWN);
  }
}

// Looks at what stands under a name before anything under it is removed:
// nothing, or a thing that may go; else the refusal.
bool may_go(const char* name, const struct stat* st, bool gone, Clearing& refused) {
  if (gone) return true;
  if (S_ISDIR(st->st_mode)) return false;
  ask_inputs();
  // An input whose file could not be noted may be this one.
  refused.same_as = unknown_reach != nullptr ? unknown_reach : input_by_another_name(*st);
  if (refused.same_as != nullptr) return false;
  // May be written, links followed, or leads to nothing and only the entry
  // itself goes.
  if (faccessat(AT_FDCWD, name, W_OK, 0) == 0) return true;
  return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;
}

// The entry's own lstat, asked once a run; false when it cannot be told.
bool look(Entry* e) {
  if (e->looked) return true;
  if (e->type == DT_DIR) {
    e->st.st_mode = S_IFDIR;  // a directory refuses without a look
  } else if (lstat(e->name, &e->st) != 0) {
    if (errno != ENOENT) return false;
    e->gone = true;
  }
  e->looked = true;
  return true;
}

}  // namespace

void list_directory(const char* const* inputs, unsigned count) {
  input_names = inputs;
  input_count = count;
  listing_complete = read_directory();
  if (!listing_complete) {
    // Unlisted, the exact names may still be links that reach an output.
    for (unsigned i = 0; i < count; ++i) walk(inputs[i]);
    return;
  }
  for (Entry* e = entries; e != nullptr; e = e->next)
    if (may_be_link(e) && is_input_name(e->name)) walk(e->name);
}

const char* resolve_name(const char* name) {
  if (!listing_complete) return name;
  const char* best = nullptr;
  for (const Entry* e = entries; e != nullptr; e = e->next) {
    if (e->removed) continue;
    if (strcmp(e->name, name) == 0) return e->name;
    if (strcasecmp(e->name, name) == 0 && (best == nullptr || strcmp(e->name, best) < 0)) best = e->name;
  }
  return best != nullptr ? best : name;
}

bool listed_as_file(const char* name) {
  const Entry* e = listing_complete ? find_exact(name) : nullptr;
  return e != nullptr && !e->removed && e->type == DT_REG;
}

const char* input_reaching_through(const char* name) {
  const char* first = unknown_reach;
  for (const Hop* h = hops; h != nullptr; h = h->next)
    if (strcasecmp(h->name, name) == 0) keep_first(first, h->input);
  return first;
}

const char* input_of_file(const struct stat& st) {
  ask_inputs();
  return input_with_file(st);
}

Clearing clear_exact_name(const char* name) {
  Clearing result;
  struct stat st;
  const bool gone = lstat(name, &st) != 0;
  if (gone && errno != ENOENT) return result;
  if (!may_go(name, &st, gone, result)) return result;
  result.cleared = gone || unlink(name) == 0 || errno == ENOENT;
  return result;
}

Clearing clear_name(const char* name) {
  if (!listing_complete) return clear_exact_name(name);
  Clearing result;
  for (Entry* e = entries; e != nullptr; e = e->next) {
    if (e->removed || strcasecmp(e->name, name) != 0) continue;
    if (!look(e) || !may_go(e->name, &e->st, e->gone, result)) return result;
  }
  for (Entry* e = entries; e != nullptr; e = e->next) {
    if (e->removed || strcasecmp(e->name, name) != 0) continue;
    if (unlink(e->name) != 0 && errno != ENOENT) return result;
    e->removed = true;
  }
  result.cleared = true;
  return result;
}

void add_entry(const char* name) {
  Entry* e = find_exact(name);
  if (e != nullptr) {
    e->removed = false;
    e->type = DT_REG;
    e->looked = false;
    e->gone = false;
  } else {
    add(name, DT_REG);
  }
}

}  // namespace posix
