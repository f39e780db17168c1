#include "platform/posix/chain.h"

#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posix {

namespace {

// The system follows no more links than this in one path.
constexpr int most_links = 40;

// A path as the walk keeps it: one that the system resolves through no
// link, "." or "..", since every part of it was looked at already.
using Path = char[PATH_MAX];

// Whether a folder is this directory; unknown when that cannot be told.
enum class Here { yes, no, unknown };

// This directory's real path, asked once; empty when it cannot be told, as
// for a path longer than PATH_MAX.
const char* real_here() {
  static Path real;
  static bool asked = false;
  if (!asked && (getcwd(real, sizeof real) == nullptr || real[0] != '/')) real[0] = '\0';
  asked = true;
  return real;
}

// This directory's device and inode, asked once; false if they cannot be.
bool dot(struct stat& st) {
  static struct stat here;
  static int asked = 0;  // 0 not yet, 1 known, -1 failed
  if (asked == 0) asked = stat(".", &here) == 0 ? 1 : -1;
  st = here;
  return asked == 1;
}

// Appends the part of length bytes to path, with a slash between; false,
// with path unchanged, when the result would not fit.
bool append(char* path, const char* part, size_t length) {
  const size_t have = strlen(path);
  if (strcmp(path, ".") == 0) {
    if (length >= sizeof(Path)) return false;
    memcpy(path, part, length);
    path[length] = '\0';
    return true;
  }
  const size_t slash = path[have - 1] == '/' ? 0 : 1;
  if (have + slash + length >= sizeof(Path)) return false;
  if (slash != 0) path[have] = '/';
  memcpy(path + have + slash, part, length);
  path[have + slash + length] = '\0';
  return true;
}

// The folder that ".." leads to from path: its last part goes, unless
// that part is itself "..", or path is ".", where one more ".." is added.
bool go_up(char* path) {
  if (strcmp(path, "/") == 0) return true;
  const char* slash = strrchr(path, '/');
  const char* last = slash == nullptr ? path : slash + 1;
  if (strcmp(path, ".") == 0 || strcmp(last, "..") == 0) return append(path, "..", 2);
  if (slash == nullptr) {
    strcpy(path, ".");
  } else if (slash == path) {
    path[1] = '\0';
  } else {
    path[slash - path] = '\0';
  }
  return true;
}

// The real path of a folder relative to this directory: this directory's
// real path with each of the folder's parts taken in turn.
bool real_path_of(const char* folder, char* real) {
  strcpy(real, real_here());
  for (const char* p = folder; *p != '\0';) {
    const size_t length = strcspn(p, "/");
    if (length == 2 && p[0] == '.' && p[1] == '.') {
      if (!go_up(real)) return false;
    } else if (length != 0 && !append(real, p, length)) {
      return false;
    }
    p += length;
    if (*p == '/') ++p;
  }
  return true;
}

// A folder is this directory when it is the same file as ".", or when its
// real path is this directory's: a second mount hides the one, a file
// system that makes up inodes the other.
Here is_here(const char* folder) {
  if (strcmp(folder, ".") == 0) return Here::yes;
  struct stat st, here;
  if (stat(folder, &st) != 0 || !dot(here)) return Here::unknown;
  if (st.st_dev == here.st_dev && st.st_ino == here.st_ino) return Here::yes;
  if (real_here()[0] == '\0') return Here::unknown;
  if (folder[0] == '/') return strcmp(folder, real_here()) == 0 ? Here::yes : Here::no;
  Path real;
  // A real path too long to hold is longer than this directory's.
  if (!real_path_of(folder, real)) return Here::no;
  return strcmp(real, real_here()) == 0 ? Here::yes : Here::no;
}

}  // namespace

bool walk_chain(const char* input, NoteName note) {
  Path pending, folder = ".";
  if (strlen(input) >= sizeof pending) return false;
  strcpy(pending, input);
  Here here = Here::yes;
  bool judged = true;  // here holds the verdict on folder
  int links = 0;
  for (size_t at = 0;;) {
    while (pending[at] == '/') ++at;
    if (pending[at] == '\0') return true;
    const char* part = pending + at;
    const size_t length = strcspn(part, "/");
    at += length;
    if (length == 1 && part[0] == '.') continue;
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      // ".." is taken on the folder reached so far, links resolved.
      if (!go_up(folder)) return false;
      judged = false;
      continue;
    }
    if (!judged) {
      here = is_here(folder);
      judged = true;
    }
    if (here == Here::unknown) return false;
    if (here == Here::yes && !note(input, part, length)) return false;
    Path candidate;
    strcpy(candidate, folder);
    if (!append(candidate, part, length)) return false;
    Path target;
    const ssize_t got = readlink(candidate, target, sizeof target);
    if (got >= 0) {
      if (static_cast<size_t>(got) == sizeof target) return false;  // cut short
      // Past the limit the system opens nothing either.
      if (++links > most_links) return true;
      // The link's text takes its place, before the parts still to come.
      const size_t rest = strlen(pending + at);
      if (static_cast<size_t>(got) + rest >= sizeof pending) return false;
      memmove(pending + got, pending + at, rest + 1);
      memcpy(pending, target, static_cast<size_t>(got));
      at = 0;
      if (target[0] == '/') {
        strcpy(folder, "/");
        judged = false;
      }
      continue;
    }
    if (errno == EINVAL) {
      // Not a link: the end of the chain, or the folder of the next part.
      if (pending[at + strspn(pending + at, "/")] == '\0') return true;
      strcpy(folder, candidate);
      judged = false;
      continue;
    }
    // Nothing there, or a part that is no folder: the path leads nowhere.
    return errno == ENOENT || errno == ENOTDIR;
  }
}

}  // namespace posix
