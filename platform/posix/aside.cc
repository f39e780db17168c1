#include "platform/posix/aside.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/directory.h"

namespace posix {

namespace {

// An output's name holds at most this many spellings that the run moves.
constexpr unsigned most_moved = 16;

struct Moved {
  char from[NAME_MAX + 1];
  char to[16];
};

Moved moved[most_moved];
unsigned moved_count = 0;
// The next of the program's own names to try; those tried are taken.
unsigned next_aside = 0;

constexpr unsigned no_replace = 1;  // RENAME_NOREPLACE

// Renames from to to, never over anything under to. Where the file system
// cannot rename so, to is looked at first: the window between the look and
// the rename is the file system's, and no other program's name is moved.
int rename_new(const char* from, const char* to) {
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, no_replace) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st;
  if (lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  if (errno != ENOENT) return -1;
  return rename(from, to);
}

void aside_name(char (&name)[16], unsigned number) {
  memcpy(name, "HIRESGEN.~00", 13);
  name[10] = static_cast<char>('0' + number / 10);
  name[11] = static_cast<char>('0' + number % 10);
}

}  // namespace

Move move_aside(const char* name) {
  const size_t length = strlen(name);
  if (moved_count == most_moved || length > NAME_MAX) return Move::failed;
  Moved& m = moved[moved_count];
  memcpy(m.from, name, length + 1);
  for (; next_aside < most_asides; ++next_aside) {
    aside_name(m.to, next_aside);
    if (find(m.to) != nullptr) continue;
    if (rename_new(name, m.to) == 0) {
      ++next_aside;
      ++moved_count;
      return Move::moved;
    }
    if (errno == ENOENT) return Move::gone;
    if (errno != EEXIST) return Move::failed;
  }
  return Move::failed;
}

bool anything_aside() { return moved_count != 0; }

void put_back() {
  // A name that cannot go back stays aside, whole, under the program's name.
  while (moved_count != 0) {
    const Moved& m = moved[--moved_count];
    rename_new(m.to, m.from);
  }
}

void drop_aside() {
  for (unsigned k = 0; k < moved_count; ++k) unlink(moved[k].to);
  moved_count = 0;
}

}  // namespace posix
