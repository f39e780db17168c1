// Preloaded into the POSIX program by the guard tests, to make happen at a
// chosen moment what a file system or a hostile user may do at any moment:
//   GUARD_SHIM_OPENDIR_FAILS=errno   opendir fails with that errno
//   GUARD_SHIM_READDIR_FAILS=n,errno readdir gives n entries, then fails
//   GUARD_SHIM_SWAP=name:target:kind the first open of name for writing
//                                    first replaces name with a "hard" or
//                                    "symbolic" link to target
//   GUARD_SHIM_LOG=path              each opendir adds a line to path
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
  const char* path = getenv("GUARD_SHIM_LOG");
  if (path == nullptr) return;
  static auto real_open = next<int (*)(const char*, int, ...)>("open");
  const int fd = real_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, "opendir\n", 8) != 8) abort();
  close(fd);
}

void swap_before_open(const char* path, int flags) {
  static bool done = false;
  const char* setting = getenv("GUARD_SHIM_SWAP");
  if (done || setting == nullptr || (flags & O_ACCMODE) == O_RDONLY) return;
  char name[256], target[256], kind[16];
  if (sscanf(setting, "%255[^:]:%255[^:]:%15s", name, target, kind) != 3 || strcmp(path, name) != 0) return;
  done = true;
  unlink(name);
  const int made = strcmp(kind, "hard") == 0 ? link(target, name) : symlink(target, name);
  if (made != 0) abort();
}

// Swaps the name first where asked, then opens it with the real call.
int open_after_swap(const char* real_name, const char* path, int flags, va_list args) {
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
  swap_before_open(path, flags);
  const auto real = next<int (*)(const char*, int, ...)>(real_name);
  return real(path, flags, mode);
}

int entries_given = 0;

// True, with errno set, once the entries that GUARD_SHIM_READDIR_FAILS
// allows have been given.
bool read_fails() {
  const char* setting = getenv("GUARD_SHIM_READDIR_FAILS");
  int given = 0, error = 0;
  if (setting != nullptr && sscanf(setting, "%d,%d", &given, &error) == 2 && entries_given >= given) {
    errno = error;
    return true;
  }
  ++entries_given;
  return false;
}

}  // namespace

extern "C" {

DIR* opendir(const char* name) {
  log_opendir();
  const int fails = number("GUARD_SHIM_OPENDIR_FAILS", 0);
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
  return real(dir);
}

dirent64* readdir64(DIR* dir) {
  if (read_fails()) return nullptr;
  static auto real = next<dirent64* (*)(DIR*)>("readdir64");
  return real(dir);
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

}  // extern "C"
