// The DOS services that the compiled code calls, each one call of int 21h;
// the file protocol's own are in dos.cc, in 16-bit code. The carry flag
// reports failure, as false; AX then holds the DOS error code. Each result
// goes to a variable of the caller's, so that the flag is tested where it
// is set. AH is set in the call's own 16-bit code, where the compiler would
// load all of EAX.
#pragma once

#include "common/types.h"

namespace dos {

// A file's length; long is 32 bits in the DOS build's code.
using u32 = unsigned long;

// 36h: a drive's free clusters and the bytes of one cluster; drive 0 is
// the default one, 1 is A:. A drive that does not answer (AX FFFFh) gives
// clusters of 0 bytes.
struct Space {
  u16 free;
  u32 cluster_bytes;
};
inline Space free_space(u8 drive) {
  Space space;
  space.cluster_bytes = drive;
  u16 ax, cx;
  asm volatile("movb $0x36, %%ah\n\tint $0x21\n\tcmpw $-1, %%ax\n\tjne 1f\n\txorw %%ax, %%ax\n"
               "1:\tmulw %%cx\n\tshll $16, %%edx\n\tmovw %%ax, %%dx"
               : "=a"(ax), "=b"(space.free), "=c"(cx), "+d"(space.cluster_bytes));
  return space;
}

// 42h: moves to offset from the start (origin 0), from where the file
// stands (1) or from its end (2); DX:AX is the place reached, read as a
// 32-bit number, so from the end it is the file's length. 0xFFFFFFFF on
// failure.
template <u8 origin>
inline u32 seek(u16 handle, u32 offset = 0) {
  u32 at = static_cast<u16>(offset);
  u16 ax, high = static_cast<u16>(offset >> 16);
  asm volatile("movw %[f], %%ax\n\tint $0x21\n\tsbbw %%cx, %%cx\n\torw %%cx, %%ax\n\torw %%cx, %%dx\n\t"
               "shll $16, %%edx\n\tmovw %%ax, %%dx"
               : "=a"(ax), "+d"(at), "+c"(high) : [f] "i"(0x4200 | origin), "b"(handle));
  return at;
}

// 4400h: what a handle stands for, in DX: bit 7 is set for a device; for a
// file, bits 0 to 5 are its drive, 0 for A:.
inline bool device_info(u16 handle, u16& dx) {
  u16 ax;
  bool ok;
  asm volatile("movw $0x4400, %%ax\n\tint $0x21" : "=a"(ax), "=d"(dx), "=@ccnc"(ok) : "b"(handle));
  return ok;
}

// 3Fh: read up to count bytes; AX is the number read, 0 at the end.
inline bool read(u16 handle, void* bytes, u16 count, u16& ax) {
  bool ok;
  asm volatile("movb $0x3F, %%ah\n\tint $0x21"
               : "=a"(ax), "=@ccnc"(ok) : "b"(handle), "c"(count), "d"(bytes) : "memory");
  return ok;
}

// 40h: write count bytes; AX is the number written, short on a full disk.
// A count of 0 truncates the file instead, so callers never pass one.
inline bool write(u16 handle, const void* bytes, u16 count, u16& ax) {
  bool ok;
  asm volatile("movb $0x40, %%ah\n\tint $0x21"
               : "=a"(ax), "=@ccnc"(ok) : "b"(handle), "c"(count), "d"(bytes) : "memory");
  return ok;
}

// 3Eh: close a handle, flushing what DOS holds for it.
inline bool close(u16 handle) {
  u16 ax;
  bool ok;
  asm volatile("movb $0x3E, %%ah\n\tint $0x21" : "=a"(ax), "=@ccnc"(ok) : "b"(handle) : "memory");
  return ok;
}

// 4Ch: end the program with a status that batch files see as ERRORLEVEL.
[[noreturn]] inline void exit(u8 status) {
  asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(status));
  __builtin_unreachable();
}

}  // namespace dos
