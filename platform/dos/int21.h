// The DOS services the program uses, each one call of int 21h. The carry
// flag reports failure; AX then holds the DOS error code.
#pragma once

#include "common/types.h"

namespace dos {

// A file's length; long is 32 bits in the DOS build's code.
using u32 = unsigned long;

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

// 4300h: a file's attributes in CX; bit 0 is read-only.
inline Result attributes(const char* name) {
  Result r;
  u16 cx;
  asm volatile("int $0x21" : "=a"(r.ax), "=c"(cx), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x4300)), "d"(name) : "memory");
  if (!r.failed) r.ax = cx;
  return r;
}

// 36h: the default drive's free clusters, in BX; AX is FFFFh for a drive
// that does not answer, which counts as none free.
inline u16 free_clusters() {
  u16 ax, bx, cx, dx = 0;
  asm volatile("int $0x21" : "=a"(ax), "=b"(bx), "=c"(cx), "+d"(dx) : "a"(static_cast<u16>(0x3600)));
  return ax == 0xFFFF ? 0 : bx;
}

// 4202h: moves to the end of the file; DX:AX is its length, which the
// caller reads as a 32-bit number. 0xFFFFFFFF on failure.
inline u32 length(u16 handle) {
  u16 ax, dx;
  bool failed;
  asm volatile("int $0x21" : "=a"(ax), "=d"(dx), "=@ccc"(failed)
               : "a"(static_cast<u16>(0x4202)), "b"(handle), "c"(static_cast<u16>(0)), "d"(static_cast<u16>(0)));
  return failed ? 0xFFFFFFFFu : (static_cast<u32>(dx) << 16) | ax;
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
