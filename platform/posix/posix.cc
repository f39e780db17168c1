// The platform on a POSIX system: unbuffered file descriptors, so every
// failure to read, write or close shows at the call that meets it.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/names.h"

namespace platform {

namespace {
// Standard output was closed when the program started: nothing written to
// it can arrive.
bool out_closed = false;
}  // namespace

void start() {
  // A closed standard stream would hand its descriptor to the first file
  // opened, and a report would land in that file. /dev/null holds it.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) out_closed = true;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) ::_exit(1);
  }
}

Handle open_for_read(const char* name) {
  posix::NameBuffer found;
  const int fd = ::open(posix::resolve_name(name, found), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return no_file;
  struct stat st;
  // A directory opens for reading on POSIX, never on DOS.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

Handle create_for_write(const char* name) {
  posix::NameBuffer found;
  const char* path = posix::resolve_name(name, found);
  int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  // Only a name that stands for nothing is created; O_EXCL also refuses a
  // link to nothing, which would otherwise make a file somewhere else.
  if (fd < 0 && errno == ENOENT) fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd < 0 ? no_file : fd;
}

bool same_file(const char* a, const char* b) {
  posix::NameBuffer found;
  struct stat sa, sb;
  if (stat(posix::resolve_name(a, found), &sa) != 0) return false;
  if (stat(posix::resolve_name(b, found), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int read(Handle file, u8* bytes, u16 count) {
  for (;;) {
    const ssize_t got = ::read(file, bytes, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

namespace {
bool write_all(int fd, const void* data, u16 count) {
  const char* bytes = static_cast<const char*>(data);
  while (count != 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count = static_cast<u16>(count - put);
  }
  return true;
}
}  // namespace

bool write(Handle file, const u8* bytes, u16 count) { return write_all(file, bytes, count); }

bool close(Handle file) {
  // fsync is not asked for: a full disk shows at write, as on DOS.
  return ::close(file) == 0;
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out) return !out_closed && write_all(STDOUT_FILENO, bytes, count);
  return write_all(STDERR_FILENO, bytes, count);
}

void exit(int status) { ::_exit(status); }

}  // namespace platform
