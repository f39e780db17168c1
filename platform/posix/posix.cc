// The platform on a POSIX system: unbuffered file descriptors, so every
// failure to read, write or close shows at the call that meets it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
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

Stamp stamp_of(const struct stat& st) {
  Stamp s;
  s.kind = S_ISREG(st.st_mode) ? Kind::file : Kind::other;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.seconds = st.st_mtim.tv_sec;
  s.nanoseconds = st.st_mtim.tv_nsec;
  s.links = st.st_nlink;
  return s;
}

// renameat2's flags, which not every C library names.
constexpr unsigned no_replace = 1;  // RENAME_NOREPLACE
constexpr unsigned swap = 2;        // RENAME_EXCHANGE

// A name that nothing stands under, or whose path leads nowhere, opens
// nothing; any other failure leaves what stands there unknown.
Stamp failed_look() {
  Stamp s;
  if (errno != ENOENT && errno != ENOTDIR) s.kind = Kind::unknown;
  return s;
}

long rename2(const char* from, const char* to, unsigned flags) {
  return syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags);
}
}  // namespace

void start() {
  // A closed standard stream would hand its descriptor to the first file
  // opened, and a report would land in that file. /dev/null holds it.
  // One poll asks all three at once: a closed one answers POLLNVAL.
  pollfd streams[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  while (poll(streams, 3, 0) < 0)
    if (errno != EINTR && errno != EAGAIN) ::_exit(1);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if ((streams[fd].revents & POLLNVAL) == 0) continue;
    if (fd == STDOUT_FILENO) out_closed = true;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) ::_exit(1);
  }
  // The files come first: a reader that goes early costs the report, which
  // a failed write then owns up to, never an output.
  signal(SIGPIPE, SIG_IGN);
}

void read_directory(const char* const* names, u16 count) { posix::list_directory(names, count); }

bool spelling(const char* name, u16 index, Entry& entry) {
  const posix::Entry* e = posix::spelling(name, index);
  if (e == nullptr) return false;
  entry.name = e->name;
  entry.may_lead_elsewhere = e->type == DT_LNK || e->type == DT_UNKNOWN;
  entry.folder = e->type == DT_DIR;
  return true;
}

Renamed rename_new(const char* from, const char* to) {
  const posix::Entry* e = posix::find_exact(from);
  const unsigned char type = e != nullptr ? e->type : static_cast<unsigned char>(DT_UNKNOWN);
  long done = rename2(from, to, no_replace);
  // Where the file system cannot rename so, to is looked at first: the
  // window between the look and the rename is the file system's.
  if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
    struct stat st;
    if (lstat(to, &st) == 0) return Renamed::exists;
    if (errno != ENOENT) return Renamed::failed;
    done = ::rename(from, to);
  }
  if (done != 0) return errno == EEXIST ? Renamed::exists : Renamed::failed;
  posix::remove_entry(from);
  posix::add_entry(to, type);
  return Renamed::done;
}

Exchanged exchange(const char* a, const char* b) {
  if (rename2(a, b, swap) != 0) return errno == EINVAL || errno == ENOSYS ? Exchanged::cannot : Exchanged::failed;
  posix::Entry* x = posix::find_exact(a);
  posix::Entry* y = posix::find_exact(b);
  if (x != nullptr && y != nullptr) {
    const unsigned char t = x->type;
    x->type = y->type;
    y->type = t;
  }
  return Exchanged::done;
}

bool remove(const char* name) {
  if (unlink(name) != 0 && errno != ENOENT) return false;
  posix::remove_entry(name);
  return true;
}

// A link to nothing, or to a loop, may go; what it leads to is its stamp.
// A file that no one may write is read-only by its mode bits, which
// access(2) overrides for root: it stays, whoever runs the program.
bool may_replace(const char* name, Stamp& old) {
  old = Stamp{};
  struct stat st;
  if (lstat(name, &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return false;
  old = stamp_of(st);
  if (S_ISLNK(st.st_mode)) {
    struct stat far;
    const bool leads = stat(name, &far) == 0;
    old = leads ? stamp_of(far) : Stamp{};
    if (leads) st = far;
  }
  if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (faccessat(AT_FDCWD, name, W_OK, 0) == 0) return true;
  return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;
}

// Linux counts no room: a full disk shows at write.
bool room_for(const char*, Size, Handle) { return true; }

namespace {

#ifdef STATX_BASIC_STATS
using StatxRecord = struct statx;
int statx_of(int fd, StatxRecord* sx) {
  return statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, sx);
}
#else
// A C library without statx's wrapper, as musl before 1.2.5, reaches the
// kernel's own call, with the record as the kernel lays it out.
struct StatxTime {
  long long tv_sec;
  unsigned tv_nsec;
  int reserved;
};
struct StatxRecord {
  unsigned stx_mask, stx_blksize;
  unsigned long long stx_attributes;
  unsigned stx_nlink, stx_uid, stx_gid;
  unsigned short stx_mode, spare0;
  unsigned long long stx_ino, stx_size, stx_blocks, stx_attributes_mask;
  StatxTime stx_atime, stx_btime, stx_ctime, stx_mtime;
  unsigned stx_rdev_major, stx_rdev_minor, stx_dev_major, stx_dev_minor;
  unsigned long long spare2[14];
};
static_assert(sizeof(StatxRecord) == 256, "the kernel's statx record");
int statx_of(int fd, StatxRecord* sx) {
  constexpr unsigned basic_stats = 0x7ff;
  return static_cast<int>(syscall(SYS_statx, fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, basic_stats, sx));
}
#endif

}  // namespace

// Opened, not looked at: a network file system may answer a look from what
// it remembers, but must go to the server to open. A FIFO opens at once.
// What it opened to is asked of the file system itself, past what the
// kernel remembers of it: a network file system asks its server.
Stamp stamp(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failed_look();
  StatxRecord sx;
  Stamp s;
  s.kind = Kind::unknown;
  if (statx_of(fd, &sx) == 0) {
    s.kind = S_ISREG(sx.stx_mode) ? Kind::file : Kind::other;
    s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);  // as st_dev spells it
    s.inode = sx.stx_ino;
    s.size = sx.stx_size;
    s.seconds = sx.stx_mtime.tv_sec;
    s.nanoseconds = sx.stx_mtime.tv_nsec;
    s.links = sx.stx_nlink;
  }
  ::close(fd);
  return s;
}

Stamp look(const char* name, bool follow) {
  struct stat st;
  return (follow ? ::stat(name, &st) : ::lstat(name, &st)) == 0 ? stamp_of(st) : failed_look();
}

Stamp stamp(Stream stream) {
  struct stat st;
  return fstat(stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO, &st) == 0 ? stamp_of(st) : Stamp{};
}

Stamp stamp(Handle file) {
  struct stat st;
  if (fstat(file, &st) == 0) return stamp_of(st);
  Stamp s;
  s.kind = Kind::unknown;
  return s;
}

// The kernel tells the path of an open file as the link /proc/self/fd/N.
const char* stream_path(Stream stream) {
  static char path[4096];
  const ssize_t got = readlink(stream == Stream::out ? "/proc/self/fd/1" : "/proc/self/fd/2", path, sizeof path - 1);
  if (got <= 0 || path[0] != '/') return nullptr;
  path[got] = '\0';
  return path;
}

// Opened again through /proc, for reading from the start, whatever the
// stream was opened for.
Handle open_stream(Stream stream) {
  const int fd = ::open(stream == Stream::out ? "/proc/self/fd/1" : "/proc/self/fd/2", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  return fd < 0 ? no_file : fd;
}

namespace {

// Whether the current directory's file system gives each file one inode
// number of its own for as long as it lives, whatever name it is asked by,
// as these local disk file systems do. A FUSE or network file system may
// make numbers up for each name or each look, so there only size and time
// can tell two files apart. Asked once, and only where size and time agree.
bool inodes_are_files() {
  static int known = -1;
  if (known < 0) {
    constexpr unsigned long kept[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // xfs
        0x9123683E,  // btrfs
        0x01021994,  // tmpfs
        0x794C7630,  // overlayfs
        0xF2F52010,  // f2fs
        0x2FC12FC1,  // zfs
    };
    struct statfs fs;
    known = 0;
    if (statfs(".", &fs) == 0)
      for (const unsigned long type : kept)
        if (static_cast<unsigned long>(fs.f_type) == type) known = 1;
  }
  return known == 1;
}

}  // namespace

bool same_file(const Stamp& a, const Stamp& b, bool two_paths) {
  // Asked twice by one name, the size and the time of the last write must
  // agree: a network file system may make inode numbers up for each look,
  // or keep one for a path whose file has changed. Where the file system
  // keeps an inode number for each file, two numbers on one device are two
  // files however alike they are: files written in one tick of the clock
  // share their times.
  if (!two_paths) {
    if (a.size != b.size || a.seconds != b.seconds || a.nanoseconds != b.nanoseconds) return false;
    return a.device != b.device || a.inode == b.inode || !inodes_are_files();
  }
  // Empty files made in one tick of the clock share size and time, so
  // they are told by device and inode alone.
  if (a.device == b.device || a.size == 0) return a.device == b.device && a.inode == b.inode;
  const bool coarse = a.nanoseconds == 0 || b.nanoseconds == 0;
  return a.size == b.size && a.seconds == b.seconds && (coarse || a.nanoseconds == b.nanoseconds);
}

Handle create_new(const char* name, const char*, bool& exists) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  exists = fd < 0 && errno == EEXIST;
  if (fd >= 0) posix::add_entry(name, DT_REG);
  return fd < 0 ? no_file : fd;
}

Handle open_for_read(const char* name) {
  const posix::Entry* e = posix::find_exact(name);
  // A FIFO opens at once without blocking, and is then refused below.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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

int read(Handle file, u8* bytes, u16 count) {
  for (;;) {
    const ssize_t got = ::read(file, bytes, count);
    if (got >= 0) return static_cast<int>(got);
    if (errno != EINTR) return -1;
  }
}

bool write(Handle file, const u8* bytes, u16 count) { return write_all(file, bytes, count); }

bool file_length(Handle file, Size& length) {
  struct stat st;
  if (fstat(file, &st) != 0) return false;
  length = static_cast<Size>(st.st_size);
  return true;
}

// fsync is not asked for: a full disk shows at write, as on DOS.
bool close(Handle file) { return ::close(file) == 0; }

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out) return !out_closed && write_all(STDOUT_FILENO, bytes, count);
  return write_all(STDERR_FILENO, bytes, count);
}

void exit(int status) { ::_exit(status); }

}  // namespace platform
