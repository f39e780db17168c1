// The DOS services that the compiled code calls, each one call of int 21h;
// the file protocol's own are in dos.cc, in 16-bit code. The carry flag
// reports failure, as false; AX then holds the DOS error code. Each result
// goes to a variable of the caller's, so that the flag is tested where it
// is set. AH is set in the call's own 16-bit code, where the compiler would
// load all of EAX.
#pragma once

#include "common/types.h"

namespace dos {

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
