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
  const int fd = ::open(posix::resolve_name(name, found),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? no_file : fd;
}

int read(Handle file, u8* bytes, u16 count) {
  for (;;) {
    const ssize_t got = ::read(file, bytes, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

bool write(Handle file, const u8* bytes, u16 count) {
  while (count != 0) {
    const ssize_t put = ::write(file, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count = static_cast<u16>(count - put);
  }
  return true;
}

bool close(Handle file) {
  // fsync is not asked for: a full disk shows at write, as on DOS.
  return ::close(file) == 0;
}

void write_console(Stream stream, const char* bytes, u16 count) {
  const int fd = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  while (count != 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // a console that cannot take it loses the text only
    bytes += put;
    count = static_cast<u16>(count - put);
  }
}

void exit(int status) { ::_exit(status); }

}  // namespace platform
