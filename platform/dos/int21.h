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

// 3Dh: open an existing file; mode 0 is read access, 2 read and write.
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

// 36h: a drive's free clusters and the bytes of one cluster; drive 0 is
// the default one, 1 is A:. A drive that does not answer (AX FFFFh) gives
// clusters of 0 bytes.
struct Space {
  u16 free;
  u32 cluster_bytes;
};
inline Space free_space(u8 drive) {
  u16 ax, bx, cx, dx = drive;
  asm volatile("int $0x21" : "=a"(ax), "=b"(bx), "=c"(cx), "+d"(dx) : "a"(static_cast<u16>(0x3600)));
  return {bx, ax == 0xFFFF ? 0 : static_cast<u32>(ax) * cx};
}

// 42h: moves to offset 0 from the start (origin 0), from where the file
// stands (1) or from its end (2); DX:AX is the place reached, read as a
// 32-bit number, so from the end it is the file's length. 0xFFFFFFFF on
// failure.
inline u32 seek(u16 handle, u8 origin) {
  u16 ax, dx;
  bool failed;
  asm volatile("int $0x21" : "=a"(ax), "=d"(dx), "=@ccc"(failed)
               : "a"(static_cast<u16>(0x4200 | origin)), "b"(handle), "c"(static_cast<u16>(0)), "d"(static_cast<u16>(0)));
  return failed ? 0xFFFFFFFFu : (static_cast<u32>(dx) << 16) | ax;
}

// 4400h: what a handle stands for, in DX: bit 7 is set for a device; for a
// file, bits 0 to 5 are its drive, 0 for A:.
inline Result device_info(u16 handle) {
  Result r;
  u16 dx;
  asm volatile("int $0x21" : "=a"(r.ax), "=d"(dx), "=@ccc"(r.failed)
               : "a"(static_cast<u16>(0x4400)), "b"(handle));
  if (!r.failed) r.ax = dx;
  return r;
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
