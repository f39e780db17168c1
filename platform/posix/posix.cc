// The platform on a POSIX system: unbuffered file descriptors, so every
// failure to read, write or close shows at the call that meets it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/directory.h"

namespace platform {

namespace {
// Standard output was closed when the program started: nothing written to
// it can arrive.
bool out_closed = false;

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

// Writes format to fd with name in place of its one %s.
void say(int fd, const char* format, const char* name) {
  const char* mark = strstr(format, "%s");
  write_all(fd, format, static_cast<u16>(mark - format));
  write_all(fd, name, static_cast<u16>(strlen(name)));
  write_all(fd, mark + 2, static_cast<u16>(strlen(mark + 2)));
}

// The input whose own file a standard stream writes into; null if none.
const char* input_under(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return posix::input_of_file(st);
}

// A standard stream that is an input's own file would take the report into
// that input: the run then makes nothing, and says so on the other stream
// unless that one is an input too.
void refuse_a_stream_into_an_input() {
  const char* out = input_under(STDOUT_FILENO);
  const char* err = input_under(STDERR_FILENO);
  if (out != nullptr && err == nullptr)
    say(STDERR_FILENO, "Standard output goes into %s, an input: nothing is made.\r\n", out);
  if (err != nullptr && out == nullptr)
    say(STDOUT_FILENO, "Standard error goes into %s, an input: nothing is made.\r\n", err);
  if (out != nullptr || err != nullptr) ::_exit(1);
}
}  // namespace

void start() {
  // A closed standard stream would hand its descriptor to the first file
  // opened, and a report would land in that file. /dev/null holds it.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) out_closed = true;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) ::_exit(1);
  }
  // The files come first: a reader that goes early costs the report, which
  // a failed write then owns up to, never an output.
  signal(SIGPIPE, SIG_IGN);
}

Listing list_directory(const char* const* inputs, u16 count, const char* const*, u16) {
  posix::list_directory(inputs, count);
  refuse_a_stream_into_an_input();
  return {};
}

Size length(Handle) { return 0; }

Handle open_for_read(const char* name) {
  const char* path = posix::resolve_name(name);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return no_file;
  // A directory opens for reading on POSIX, never on DOS; what the listing
  // shows as a plain file needs no second look.
  if (posix::listed_as_file(path)) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

// No existing file is opened for writing: the name is cleared, and O_EXCL
// then makes a file only where nothing stands, not even a link to nothing.
Handle create_for_write(const char* name, Size, Refusal& refusal) {
  refusal.same_as = posix::input_reaching_through(name);
  if (refusal.same_as != nullptr) return no_file;
  const char* path = posix::resolve_name(name);
  // A name the listing lacks costs no call here.
  posix::Clearing cleared = posix::clear_name(name);
  refusal.same_as = cleared.same_as;
  if (!cleared.cleared) return no_file;
  constexpr int new_file = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(path, new_file, 0666);
  // Something came under the name since the listing: it goes the same way.
  if (fd < 0 && errno == EEXIST) {
    cleared = posix::clear_exact_name(path);
    refusal.same_as = cleared.same_as;
    if (cleared.cleared) fd = ::open(path, new_file, 0666);
  }
  if (fd < 0) return no_file;
  posix::add_entry(path);
  return fd;
}

int read(Handle file, u8* bytes, u16 count) {
  for (;;) {
    const ssize_t got = ::read(file, bytes, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

bool write(Handle file, const u8* bytes, u16 count) { return write_all(file, bytes, count); }

bool close(Handle file) {
  // fsync is not asked for: a full disk shows at write, as on DOS.
  return ::close(file) == 0;
}

void abandon(Handle file) { ::close(file); }

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out) return !out_closed && write_all(STDOUT_FILENO, bytes, count);
  return write_all(STDERR_FILENO, bytes, count);
}

void exit(int status) { ::_exit(status); }

}  // namespace platform
