// Preloaded into the POSIX program by its tests, to make happen at a chosen
// moment what a file system, a full disk or a hostile user may do:
//   SHIM_OPENDIR_FAILS=errno    opendir, or an open of a directory to read
//                               it, fails with that errno
//   SHIM_READDIR_FAILS=n,errno  readdir or getdents64 gives n entries, then
//                               fails
//   SHIM_UNKNOWN_TYPES=1        the listing gives every entry as DT_UNKNOWN, as
//                               some file systems do
//   SHIM_LINKS_AS_FILES=1       links show as what they lead to: readdir and
//                               lstat report the far file, readlink answers
//                               EINVAL, as bindfs --resolve-symlinks does
//   SHIM_UNLINK_FAILS=name      unlink of name fails with EPERM
//   SHIM_LSTAT_FAILS=name:errno lstat of name fails with that errno
//   SHIM_STAT_FAILS=name:errno:n
//                               the n-th stat of name (counting from 1),
//                               and every one after it, fails with that
//                               errno: a look that finds nothing, or fails
//   SHIM_RENAME_FAILS=name      renaming name to another fails with EPERM
//   SHIM_GONE_AT_RENAME=name    the first rename of name finds it gone: name
//                               is removed just before, and ENOENT answers
//   SHIM_NO_RENAME2=errno       renameat2 fails with that errno: EINVAL, as a
//                               file system that cannot rename without
//                               replacing answers, or ENOSYS, as a kernel
//                               older than renameat2 does
//   SHIM_NO_EXCHANGE=errno      renameat2 asked to exchange two names fails
//                               with that errno: EINVAL, as a file system
//                               with no exchange answers
//   SHIM_HOLD=name:fifo         the first open of name for reading, once
//                               made, waits for a writer of fifo to come and
//                               go: the test changes the directory meanwhile
//   SHIM_SWAP=name:target:kind[:trigger]
//                               the first open of trigger (name unless
//                               given) for writing first replaces name
//                               with a "hard" or "symbolic" link to target
//   SHIM_LOG=path               each opendir, or open of a directory to
//                               read it, adds a line to path
//   SHIM_FRESH_INODES=1         every stat call reports a new inode number
//                               and one link, and statfs a FUSE file
//                               system, as sshfs does
//   SHIM_MIRROR=folder          a stat of anything whose real path lies in
//                               folder reports another device, as a bindfs
//                               mirror mounted there does
//   SHIM_INODE=n                every stat call reports inode n, as files of
//                               two file systems may share a number
//   SHIM_WRITE_AT_MOST=n        no write moves more than n bytes
//   SHIM_WRITES_NOTHING=name    each write to the file opened for writing as
//                               name moves 0 bytes
//   SHIM_FULL=name:n            the file opened for writing as name takes n
//                               bytes, then each write fails with ENOSPC
//   SHIM_CLOSE_FAILS=name       closing the file opened as name fails with
//                               EIO
//   SHIM_CREATE_FAILS=name:errno[:once]
//                               a create of name fails with that errno;
//                               with once, only the first
//   SHIM_RESIZE_AT_READ=name:bytes
//                               the first read of the file opened for
//                               reading as name first makes it bytes
//                               long, cut short or grown with zeros, as
//                               another program may while it is read
//   SHIM_INTERRUPTED=1          each read and each write fails with EINTR
//                               before the call after it goes through, as
//                               calls a signal interrupts do
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int number(const char* variable, int otherwise) {
  const char* v = getenv(variable);
  return v == nullptr ? otherwise : atoi(v);
}

void log_opendir() {
  const char* path = getenv("SHIM_LOG");
  if (path == nullptr) return;
  static auto real_open = next<int (*)(const char*, int, ...)>("open");
  const int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, "opendir\n", 8) != 8) abort();
  close(fd);
}

bool writing(int flags) { return (flags & O_ACCMODE) != O_RDONLY; }

void swap_before_open(const char* path, int flags) {
  static bool done = false;
  const char* setting = getenv("SHIM_SWAP");
  if (done || setting == nullptr || !writing(flags)) return;
  char name[256], target[256], kind[16], trigger[256];
  const int fields = sscanf(setting, "%255[^:]:%255[^:]:%15[^:]:%255s", name, target, kind, trigger);
  if (fields < 3 || strcmp(path, fields == 4 ? trigger : name) != 0) return;
  done = true;
  unlink(name);
  const int made = strcmp(kind, "hard") == 0 ? link(target, name) : symlink(target, name);
  if (made != 0) abort();
}

// The descriptors of the files that SHIM_FULL and SHIM_CLOSE_FAILS name,
// and what the full one holds so far.
int full_fd = -1;
long full_room = 0;
int failing_close_fd = -1;
int stuck_fd = -1;
int resize_fd = -1;
char resize_path[256];
long resize_to = 0;

void note_descriptor(const char* path, int flags, int fd) {
  if (fd < 0) return;
  const char* closing = getenv("SHIM_CLOSE_FAILS");
  if (closing != nullptr && strcmp(path, closing) == 0) failing_close_fd = fd;
  static bool resized = false;
  const char* resize = getenv("SHIM_RESIZE_AT_READ");
  if (!resized && !writing(flags) && resize != nullptr &&
      sscanf(resize, "%255[^:]:%ld", resize_path, &resize_to) == 2 && strcmp(path, resize_path) == 0) {
    resized = true;
    resize_fd = fd;
  }
  if (!writing(flags)) return;
  char name[256];
  long room = 0;
  const char* full = getenv("SHIM_FULL");
  if (full != nullptr && sscanf(full, "%255[^:]:%ld", name, &room) == 2 && strcmp(path, name) == 0) {
    full_fd = fd;
    full_room = room;
  }
  const char* stuck = getenv("SHIM_WRITES_NOTHING");
  if (stuck != nullptr && strcmp(path, stuck) == 0) stuck_fd = fd;
}

// Holds the run once name is open for reading, until the test's writer of
// the FIFO has come and gone.
void hold_after_open(const char* path, int flags, int fd) {
  static bool done = false;
  const char* setting = getenv("SHIM_HOLD");
  char name[256], fifo[PATH_MAX];
  if (done || fd < 0 || writing(flags) || setting == nullptr ||
      sscanf(setting, "%255[^:]:%4095s", name, fifo) != 2 || strcmp(path, name) != 0)
    return;
  done = true;
  static auto real_open = next<int (*)(const char*, int, ...)>("open");
  const int held = real_open(fifo, O_RDONLY | O_CLOEXEC);
  if (held < 0) abort();
  char byte;
  while (read(held, &byte, 1) > 0) {
  }
  static auto real_close = next<int (*)(int)>("close");
  real_close(held);
}

bool rename_fails(const char* from) {
  static bool gone = false;
  const char* going = getenv("SHIM_GONE_AT_RENAME");
  if (!gone && going != nullptr && strcmp(from, going) == 0) {
    gone = true;
    static auto real_unlink = next<int (*)(const char*)>("unlink");
    if (real_unlink(from) != 0) abort();
    errno = ENOENT;
    return true;
  }
  const char* fails = getenv("SHIM_RENAME_FAILS");
  if (fails == nullptr || strcmp(from, fails) != 0) return false;
  errno = EPERM;
  return true;
}

bool create_fails(const char* path, int flags) {
  static bool failed = false;
  const char* setting = getenv("SHIM_CREATE_FAILS");
  char name[256], how[16] = "";
  int error = 0;
  if ((flags & O_CREAT) == 0 || setting == nullptr || sscanf(setting, "%255[^:]:%d:%15s", name, &error, how) < 2 ||
      strcmp(path, name) != 0 || (failed && strcmp(how, "once") == 0))
    return false;
  failed = true;
  errno = error;
  return true;
}

// Whether this call of a kind is the one in two that SHIM_INTERRUPTED fails.
bool interrupted(bool& last_failed) {
  if (getenv("SHIM_INTERRUPTED") == nullptr) return false;
  last_failed = !last_failed;
  if (last_failed) errno = EINTR;
  return last_failed;
}

// Swaps the name first where asked, then opens it with the real call.
int open_after_swap(const char* real_name, const char* path, int flags, va_list args) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  // A directory opened to be read is what opendir would be asked.
  if ((flags & O_DIRECTORY) != 0) {
    log_opendir();
    if (const int fails = number("SHIM_OPENDIR_FAILS", 0); fails != 0) {
      errno = fails;
      return -1;
    }
  }
  swap_before_open(path, flags);
  if (create_fails(path, flags)) return -1;
  const auto real = next<int (*)(const char*, int, ...)>(real_name);
  const int fd = real(path, flags, mode);
  note_descriptor(path, flags, fd);
  hold_after_open(path, flags, fd);
  return fd;
}

int entries_given = 0;

// True, with errno set, once the entries that SHIM_READDIR_FAILS allows
// have been given.
bool read_fails() {
  const char* setting = getenv("SHIM_READDIR_FAILS");
  int given = 0, error = 0;
  if (setting != nullptr && sscanf(setting, "%d,%d", &given, &error) == 2 && entries_given >= given) {
    errno = error;
    return true;
  }
  ++entries_given;
  return false;
}

// The type a listing gives the entry, as SHIM_UNKNOWN_TYPES and
// SHIM_LINKS_AS_FILES have it.
template <typename Dirent>
Dirent* retyped(DIR* dir, Dirent* d) {
  if (d == nullptr) return d;
  if (getenv("SHIM_UNKNOWN_TYPES") != nullptr) d->d_type = DT_UNKNOWN;
  if (getenv("SHIM_LINKS_AS_FILES") != nullptr && d->d_type == DT_LNK) {
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    struct stat st;
    d->d_type = real(dirfd(dir), d->d_name, &st, 0) != 0 ? DT_UNKNOWN : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
  }
  return d;
}

bool links_as_files() { return getenv("SHIM_LINKS_AS_FILES") != nullptr; }

bool lstat_fails(const char* path) {
  const char* setting = getenv("SHIM_LSTAT_FAILS");
  char name[256];
  int error = 0;
  if (setting == nullptr || sscanf(setting, "%255[^:]:%d", name, &error) != 2 || strcmp(path, name) != 0)
    return false;
  errno = error;
  return true;
}

bool stat_fails(const char* path) {
  static int count = 0;
  const char* setting = getenv("SHIM_STAT_FAILS");
  char name[256];
  int error = 0, from = 0;
  if (setting == nullptr || sscanf(setting, "%255[^:]:%d:%d", name, &error, &from) != 3 || strcmp(path, name) != 0 ||
      ++count < from)
    return false;
  errno = error;
  return true;
}

// A file system that makes identities up: each answer is a new file, one
// count for every kind of stat.
unsigned long fresh_inode = 1000000;
template <typename Stat>
int made_up(int result, Stat* st) {
  if (result == 0 && getenv("SHIM_FRESH_INODES") != nullptr) {
    st->st_ino = ++fresh_inode;
    st->st_nlink = 1;
  }
  if (result == 0 && getenv("SHIM_INODE") != nullptr) st->st_ino = static_cast<ino_t>(number("SHIM_INODE", 0));
  return result;
}

// A mirroring file system: the underlying file's stat under a device of
// its own, for a path that resolves into the mirror.
template <typename Stat>
int mirrored(int result, const char* path, Stat* st) {
  const char* folder = getenv("SHIM_MIRROR");
  if (result != 0 || folder == nullptr) return result;
  char real[PATH_MAX];
  const size_t length = strlen(folder);
  if (realpath(path, real) != nullptr && strncmp(real, folder, length) == 0 &&
      (real[length] == '\0' || real[length] == '/'))
    st->st_dev ^= 0x5a5a;
  return result;
}

template <typename Stat>
int mirrored(int result, int fd, Stat* st) {
  char path[32];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return mirrored(result, path, st);
}

}  // namespace

extern "C" {

DIR* opendir(const char* name) {
  log_opendir();
  const int fails = number("SHIM_OPENDIR_FAILS", 0);
  if (fails != 0) {
    errno = fails;
    return nullptr;
  }
  static auto real = next<DIR* (*)(const char*)>("opendir");
  return real(name);
}

// A program built with 64-bit file offsets calls the ...64 names, one
// built without them the plain ones: each is caught under both.
dirent* readdir(DIR* dir) {
  if (read_fails()) return nullptr;
  static auto real = next<dirent* (*)(DIR*)>("readdir");
  return retyped(dir, real(dir));
}

dirent64* readdir64(DIR* dir) {
  if (read_fails()) return nullptr;
  static auto real = next<dirent64* (*)(DIR*)>("readdir64");
  return retyped(dir, real(dir));
}

// The directory read straight from the kernel, as readdir would give it:
// each record counted and retyped, the listing cut where
// SHIM_READDIR_FAILS says, and the read after it failing.
ssize_t getdents64(int fd, void* buffer, size_t length) {
  if (read_fails()) return -1;
  --entries_given;
  static auto real = next<ssize_t (*)(int, void*, size_t)>("getdents64");
  const ssize_t got = real(fd, buffer, length);
  char* const bytes = static_cast<char*>(buffer);
  for (ssize_t at = 0; at < got;) {
    dirent64* d = reinterpret_cast<dirent64*>(bytes + at);
    if (read_fails()) return at == 0 ? -1 : at;
    if (getenv("SHIM_UNKNOWN_TYPES") != nullptr) d->d_type = DT_UNKNOWN;
    if (links_as_files() && d->d_type == DT_LNK) {
      static auto real_fstatat = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
      struct stat st;
      d->d_type = real_fstatat(fd, d->d_name, &st, 0) != 0 ? DT_UNKNOWN : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    at += d->d_reclen;
  }
  return got;
}

int unlink(const char* path) {
  const char* fails = getenv("SHIM_UNLINK_FAILS");
  if (fails != nullptr && strcmp(path, fails) == 0) {
    errno = EPERM;
    return -1;
  }
  static auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}

int rename(const char* from, const char* to) {
  if (rename_fails(from)) return -1;
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

// renameat2 is reached through syscall, which has no wrapper in every C
// library; every other call passes through.
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& x : a) x = va_arg(args, long);
  va_end(args);
  if (number == SYS_renameat2) {
    if (const char* error = getenv("SHIM_NO_RENAME2")) {
      errno = atoi(error);
      return -1;
    }
    // An exchange renames both names.
    const bool exchange = (a[4] & 2) != 0;  // RENAME_EXCHANGE
    if (const char* error = getenv("SHIM_NO_EXCHANGE"); error != nullptr && exchange) {
      errno = atoi(error);
      return -1;
    }
    if (rename_fails(reinterpret_cast<const char*>(a[1]))) return -1;
    if (exchange && rename_fails(reinterpret_cast<const char*>(a[3]))) return -1;
  }
  static auto real = next<long (*)(long, ...)>("syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_after_swap("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_after_swap("open64", path, flags, args);
  va_end(args);
  return fd;
}

ssize_t read(int fd, void* bytes, size_t count) {
  static bool last_failed = false;
  if (interrupted(last_failed)) return -1;
  if (fd == resize_fd) {
    resize_fd = -1;
    if (truncate(resize_path, resize_to) != 0) abort();
  }
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, bytes, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static bool last_failed = false;
  if (interrupted(last_failed)) return -1;
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const long at_most = number("SHIM_WRITE_AT_MOST", 0);
  if (at_most > 0 && count > static_cast<size_t>(at_most)) count = static_cast<size_t>(at_most);
  if (fd == stuck_fd && stuck_fd >= 0) return 0;
  if (fd == full_fd) {
    if (full_room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    if (count > static_cast<size_t>(full_room)) count = static_cast<size_t>(full_room);
  }
  const ssize_t put = real(fd, bytes, count);
  if (fd == full_fd && put > 0) full_room -= put;
  return put;
}

int close(int fd) {
  static auto real = next<int (*)(int)>("close");
  const int closed = real(fd);
  if (fd == full_fd) full_fd = -1;
  if (fd == stuck_fd) stuck_fd = -1;
  if (fd != failing_close_fd) return closed;
  failing_close_fd = -1;
  errno = EIO;
  return -1;
}

int stat(const char* path, struct stat* st) {
  if (stat_fails(path)) return -1;
  static auto real = next<int (*)(const char*, struct stat*)>("stat");
  return made_up(mirrored(real(path, st), path, st), st);
}

int lstat(const char* path, struct stat* st) {
  if (lstat_fails(path)) return -1;
  if (links_as_files()) return stat(path, st);
  static auto real = next<int (*)(const char*, struct stat*)>("lstat");
  return made_up(mirrored(real(path, st), path, st), st);
}

int fstat(int fd, struct stat* st) {
  static auto real = next<int (*)(int, struct stat*)>("fstat");
  return made_up(mirrored(real(fd, st), fd, st), st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  if (links_as_files()) flags &= ~AT_SYMLINK_NOFOLLOW;
  static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return made_up(real(dir, path, st, flags), st);
}

int stat64(const char* path, struct stat64* st) {
  if (stat_fails(path)) return -1;
  static auto real = next<int (*)(const char*, struct stat64*)>("stat64");
  return made_up(mirrored(real(path, st), path, st), st);
}

int lstat64(const char* path, struct stat64* st) {
  if (lstat_fails(path)) return -1;
  if (links_as_files()) return stat64(path, st);
  static auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
  return made_up(mirrored(real(path, st), path, st), st);
}

int fstat64(int fd, struct stat64* st) {
  static auto real = next<int (*)(int, struct stat64*)>("fstat64");
  return made_up(mirrored(real(fd, st), fd, st), st);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
  if (links_as_files()) flags &= ~AT_SYMLINK_NOFOLLOW;
  static auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  return made_up(real(dir, path, st, flags), st);
}

// The proof's look at what an opened file is, as a stat of it is changed.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* sx) {
  static auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
  const int result = real(dir, path, flags, mask, sx);
  if (result != 0) return result;
  struct stat st{};
  st.st_ino = sx->stx_ino;
  st.st_nlink = sx->stx_nlink;
  st.st_dev = 0;
  made_up(0, &st);
  sx->stx_ino = st.st_ino;
  sx->stx_nlink = static_cast<unsigned>(st.st_nlink);
  char at[32];
  snprintf(at, sizeof at, "/proc/self/fd/%d", dir);
  mirrored(0, (flags & AT_EMPTY_PATH) != 0 && *path == '\0' ? at : path, &st);
  if (st.st_dev != 0) sx->stx_dev_minor ^= 0x5a5a;
  return 0;
}

// The file system's kind: FUSE's where the shim makes identities up, as
// sshfs is a FUSE file system.
int statfs(const char* path, struct statfs* fs) {
  static auto real = next<int (*)(const char*, struct statfs*)>("statfs");
  const int result = real(path, fs);
  if (result == 0 && getenv("SHIM_FRESH_INODES") != nullptr) fs->f_type = 0x65735546;
  return result;
}

int statfs64(const char* path, struct statfs64* fs) {
  static auto real = next<int (*)(const char*, struct statfs64*)>("statfs64");
  const int result = real(path, fs);
  if (result == 0 && getenv("SHIM_FRESH_INODES") != nullptr) fs->f_type = 0x65735546;
  return result;
}

}  // extern "C"
