// The platform on a POSIX system: unbuffered file descriptors, so every
// failure to read, write or close shows at the call that meets it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/aside.h"
#include "platform/posix/directory.h"
#include "platform/posix/input_files.h"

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

// A standard stream's file, and whether it is a regular file.
struct stat stream_file(int fd, bool& regular) {
  struct stat st;
  regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return st;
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

Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs,
                       u16 output_count) {
  // Where the directory cannot be read whole, the names the run asks for
  // are looked up one by one.
  constexpr unsigned most_names = 16;
  const char* names[most_names];
  unsigned count = 0;
  for (u16 i = 0; i < input_count && count < most_names; ++i) names[count++] = inputs[i];
  for (u16 i = 0; i < output_count && count < most_names; ++i) names[count++] = outputs[i];
  posix::list_directory(names, count);
  posix::note_inputs(inputs, input_count);
  Listing seen;
  bool out_regular, err_regular;
  const struct stat out = stream_file(STDOUT_FILENO, out_regular);
  const struct stat err = stream_file(STDERR_FILENO, err_regular);
  if (out_regular) seen.out_into_input = posix::input_whose_file_is(out);
  if (err_regular) seen.err_into_input = posix::input_whose_file_is(err);
  if (out_regular && seen.out_into_input == nullptr)
    seen.out_into_output = posix::output_whose_file_is(out, outputs, output_count);
  return seen;
}

Handle open_for_read(const char* name) {
  const posix::Entry* e = posix::find(name);
  const char* path = e != nullptr ? e->name : name;
  // A FIFO opens at once without blocking, and is then refused below.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return no_file;
  // What the listing shows as a plain file needs no second look.
  if (e != nullptr && e->type == DT_REG) return fd;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

// Linux counts no room: a full disk shows at write.
Size length(Handle) { return 0; }

namespace {

// The output being made: its descriptor, its name, and whether a write to
// it failed; one at a time.
Handle output = no_file;
const char* output_path = nullptr;
bool output_failed = false;

// Whether what stands under a name may be moved aside for a new file: not
// a directory, nor a file that may not be written, links followed; a link
// to nothing, or to a loop, may go. A folder may have taken a file's place
// since the listing, or since a look at the start.
bool may_go(posix::Entry& e, void*) {
  if (e.type == DT_DIR) return false;
  if (!posix::look_again(e)) return false;
  if (e.gone) return true;
  if (S_ISDIR(e.st.st_mode)) return false;
  if (faccessat(AT_FDCWD, e.name, W_OK, 0) == 0) return true;
  return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;
}

// An entry that went since it was looked at needs no move.
bool move(posix::Entry& e, void*) { return e.gone || posix::move_aside(e.name) != posix::Move::failed; }

// Something that came under the name since the listing goes the same way.
bool move_newcomer(const char* path) {
  posix::Entry fresh{};
  fresh.name = const_cast<char*>(path);
  fresh.type = DT_UNKNOWN;
  return may_go(fresh, nullptr) && move(fresh, nullptr);
}

Handle refuse(Refusal& refusal, const char* same_as) {
  posix::put_back();
  refusal.same_as = same_as;
  return no_file;
}

}  // namespace

// No existing file is opened for writing: what stands under the name is
// moved aside, every input is proven to open as it did, and O_EXCL then
// makes a file only where nothing stands, not even a link to nothing. The
// proof is asked again once the file stands where an input that is a link
// may lead.
Handle create_for_write(const char* name, Size, Refusal& refusal) {
  const char* path = posix::resolve_name(name);
  if (!posix::each_spelling(name, may_go, nullptr)) return no_file;
  if (posix::find(name) != nullptr) posix::ask_every_input();
  if (!posix::each_spelling(name, move, nullptr)) return refuse(refusal, nullptr);
  if (posix::anything_aside()) {
    const char* changed = posix::input_that_changed();
    if (changed != nullptr) return refuse(refusal, changed);
  }
  constexpr int new_file = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(path, new_file, 0666);
  const bool newcomer = fd < 0 && errno == EEXIST;
  if (newcomer) {
    posix::ask_every_input();
    if (move_newcomer(path)) fd = ::open(path, new_file, 0666);
  }
  if (fd < 0) return refuse(refusal, nullptr);
  // A link may lead to the new name too, or through a newcomer moved aside.
  if (posix::any_input_may_be_a_link() || newcomer) {
    const char* changed = posix::input_that_changed();
    if (changed != nullptr) {
      ::close(fd);
      unlink(path);
      return refuse(refusal, changed);
    }
  }
  output = fd;
  output_path = path;
  output_failed = false;
  return fd;
}

namespace {
bool take_from_listing(posix::Entry& e, void*) {
  posix::remove_entry(e.name);
  return true;
}

// The output is whole: what stood under its name goes for good, and the
// listing learns the new file.
void keep_output() {
  posix::drop_aside();
  posix::each_spelling(output_path, take_from_listing, nullptr);
  posix::add_entry(output_path);
}

// The output is not whole: it goes, and what stood under its name comes back.
void drop_output() {
  unlink(output_path);
  posix::put_back();
}
}  // namespace

int read(Handle file, u8* bytes, u16 count) {
  for (;;) {
    const ssize_t got = ::read(file, bytes, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

bool write(Handle file, const u8* bytes, u16 count) {
  if (write_all(file, bytes, count)) return true;
  if (file == output) output_failed = true;
  return false;
}

bool close(Handle file) {
  // fsync is not asked for: a full disk shows at write, as on DOS.
  const bool closed = ::close(file) == 0;
  if (file != output) return closed;
  output = no_file;
  if (closed && !output_failed) {
    keep_output();
    return true;
  }
  drop_output();
  return false;
}

void abandon(Handle file) {
  ::close(file);
  output = no_file;
  drop_output();
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out) return !out_closed && write_all(STDOUT_FILENO, bytes, count);
  return write_all(STDERR_FILENO, bytes, count);
}

void exit(int status) { ::_exit(status); }

}  // namespace platform
