// The DOS services the program uses, each one call of int 21h. The carry
// flag reports failure; AX then holds the DOS error code.
#pragma once

#include "common/types.h"

namespace dos {

struct Result {
  u16 ax;
  bool failed;
};

// 3Dh: open an existing file; mode 0 is read access.
inline Result open(const char* name, u8 mode) {
  Result r;
  asm volatile("int $0x21" : "=a"(r.ax), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x3D00 | mode)), "d"(name) : "memory");
  return r;
}

// 3Ch: create a file, or truncate it if it exists; attributes 0.
inline Result create(const char* name) {
  Result r;
  asm volatile("int $0x21" : "=a"(r.ax), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x3C00)), "c"(static_cast<u16>(0)), "d"(name) : "memory");
  return r;
}

// 41h: delete a file. True when the name is free: the file is deleted, or
// there was none (error 2); false on any other error, such as access denied.
inline bool remove(const char* name) {
  u16 ax;
  bool free;
  asm volatile("movb $0x41, %%ah\n\tint $0x21\n\tjc 1f\n\tmovb $2, %%al\n1:\tcmpb $2, %%al"
               : "=a"(ax), "=@ccz"(free) : "d"(name) : "memory");
  return free;
}

// 3Fh: read up to count bytes; AX is the number read, 0 at the end.
inline Result read(u16 handle, void* bytes, u16 count) {
  Result r;
  asm volatile("int $0x21" : "=a"(r.ax), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x3F00)), "b"(handle), "c"(count), "d"(bytes) : "memory");
  return r;
}

// 40h: write count bytes; AX is the number written, short on a full disk.
// A count of 0 truncates the file instead, so callers never pass one.
inline Result write(u16 handle, const void* bytes, u16 count) {
  Result r;
  asm volatile("int $0x21" : "=a"(r.ax), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x4000)), "b"(handle), "c"(count), "d"(bytes) : "memory");
  return r;
}

// 3Eh: close a handle, flushing what DOS holds for it.
inline Result close(u16 handle) {
  Result r;
  asm volatile("int $0x21" : "=a"(r.ax), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x3E00)), "b"(handle) : "memory");
  return r;
}

// 4Ch: end the program with a status that batch files see as ERRORLEVEL.
[[noreturn]] inline void exit(u8 status) {
  asm volatile("int $0x21" : : "a"(static_cast<u16>(0x4C00 | status)));
  __builtin_unreachable();
}

}  // namespace dos
