// The DOS services that the DOS platform calls, each a typed wrapper over
// one call of int 21h through dos::call. The carry flag reports failure, as
// false; AX then holds the DOS error code. A .COM program has DS = ES = SS,
// so an offset alone names a buffer or a file name.
#pragma once

#include "common/types.h"

namespace dos {

// The registers that the services here take and give: loaded before the
// int 21h, stored back after it with the carry flag.
struct Registers {
  u16 ax, bx, cx, dx, di;
  bool carry;
};

}  // namespace dos

// The one int 21h of the program's C++, in start.cc, and its record, at a
// fixed address, which 16-bit code reaches in fewer bytes than the stack.
extern "C" dos::Registers hiresgen_registers;
extern "C" void hiresgen_int21();

namespace dos {

using u32 = unsigned long;

// DOS error codes that change what the platform does.
constexpr u16 file_not_found = 2;
constexpr u16 access_denied = 5;

// The offset of a buffer or a name in the program's one segment.
inline u16 at(const void* p) { return static_cast<u16>(reinterpret_cast<u32>(p)); }

// The record, for a wrapper to set the registers its service reads; the
// others hold what the last call left, which that service does not read.
inline Registers& load() { return hiresgen_registers; }

// One int 21h with AX as given: the record as the call left it.
inline const Registers& call(u16 ax) {
  hiresgen_registers.ax = ax;
  hiresgen_int21();
  return hiresgen_registers;
}

// What a call gives in AX, and whether it succeeded.
struct Answer {
  u16 ax;
  bool ok;
};

inline Answer answer(const Registers& r) { return {r.ax, !r.carry}; }

// 30h: the major version of DOS.
inline u8 version() { return static_cast<u8>(call(0x3000).ax); }

// 36h: a drive's free clusters and the bytes of one; false when the drive
// does not say. Drive 0 is the default, 1 is A:.
inline bool free_space(u8 drive, u16& free_clusters, u32& cluster_bytes) {
  load().dx = drive;
  const Registers& r = call(0x3600);
  if (r.ax == 0xFFFF) return false;
  free_clusters = r.bx;
  cluster_bytes = static_cast<u32>(r.ax) * r.cx;
  return true;
}

// 3Ch: creates a file, or truncates one that exists; 5Bh: creates one only
// where nothing stands under its name (DOS 3 and later). AX is the handle.
inline Answer create_as(u16 ax, const char* name) {
  load().cx = 0;  // no attributes
  load().dx = at(name);
  return answer(call(ax));
}
inline Answer create(const char* name) { return create_as(0x3C00, name); }
inline Answer create_new(const char* name) { return create_as(0x5B00, name); }

// 3Dh: opens a file, for reading (mode 0) or reading and writing (2).
inline Answer open(const char* name, u8 mode) {
  load().dx = at(name);
  return answer(call(static_cast<u16>(0x3D00 | mode)));
}

// 3Eh: closes a handle, flushing what DOS holds for it.
inline bool close(u16 handle) {
  load().bx = handle;
  return !call(0x3E00).carry;
}

// 3Fh: reads up to count bytes; AX is the number read, 0 at the end.
inline Answer transfer(u16 ax, u16 handle, const void* bytes, u16 count) {
  load().bx = handle;
  load().cx = count;
  load().dx = at(bytes);
  return answer(call(ax));
}
inline Answer read(u16 handle, void* bytes, u16 count) { return transfer(0x3F00, handle, bytes, count); }

// 40h: writes count bytes; AX is the number written, short on a full disk.
// A count of 0 truncates the file instead, so callers never pass one.
inline Answer write(u16 handle, const void* bytes, u16 count) { return transfer(0x4000, handle, bytes, count); }

// 41h: deletes a file.
inline bool remove(const char* name) {
  load().dx = at(name);
  return !call(0x4100).carry;
}

// 42h: moves the place in a file to offset bytes from the start (0), from
// where it stands (1) or from the end (2). The new place is DX:AX, or, on
// failure, what DX:AX then hold; ok says which.
struct Place {
  u32 at;
  bool ok;
};
inline Place seek(u16 handle, u8 from, u32 offset = 0) {
  load().bx = handle;
  load().cx = static_cast<u16>(offset >> 16);
  load().dx = static_cast<u16>(offset);
  const Registers& r = call(static_cast<u16>(0x4200 | from));
  return {static_cast<u32>(r.dx) << 16 | r.ax, !r.carry};
}

// 4300h: a name's attributes in CX; bit 0 is read-only.
inline bool attributes(const char* name, u16& cx) {
  load().dx = at(name);
  const Registers& r = call(0x4300);
  cx = r.cx;
  return !r.carry;
}

// 4400h: what a handle is, in DX: bit 7 set for a device, else the drive
// in bits 0-5, 0 for A:.
inline bool device_info(u16 handle, u16& dx) {
  load().bx = handle;
  const Registers& r = call(0x4400);
  dx = r.dx;
  return !r.carry;
}

// 4Ch: ends the program with a status that batch files see as ERRORLEVEL.
[[noreturn]] inline void exit(u8 status) {
  call(static_cast<u16>(0x4C00 | status));
  __builtin_unreachable();
}

// 56h: renames a file; "access denied" where the new name exists.
inline Answer rename(const char* from, const char* to) {
  load().dx = at(from);
  load().di = at(to);
  return answer(call(0x5600));
}

// 5700h: the date and time of a file's last write, date high; what the
// registers hold, whether or not it succeeded.
inline u32 written_when(u16 handle) {
  load().bx = handle;
  const Registers& r = call(0x5700);
  return static_cast<u32>(r.dx) << 16 | r.cx;
}

}  // namespace dos
