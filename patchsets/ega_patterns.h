// Byte strings of the EGA high-resolution driver that both derived drivers
// rewrite; stored once, read by both driver sets.
#pragma once

#include "patchsets/bytes.h"

namespace ega {
// INT 10h; STOSB; MOV AX,0010h; INT 10h; MOV AX,0F00h; INT 10h; CMP AL,10h
inline constexpr auto mode_set        = hex("CD 10 AA B8 10 00 CD 10 B8 00 0F CD 10 3C 10");
// A000h, 640, 350, 80: segment, width, lines, bytes per line
inline constexpr auto resolution_a    = hex("00 A0 80 02 5E 01 50 00");
// 240, 175, 640, 350
inline constexpr auto resolution_b    = hex("F0 00 AF 00 80 02 5E 01");
// 245, 170, 640, 350
inline constexpr auto resolution_b_pe = hex("F5 00 AA 00 80 02 5E 01");
// SUB CX,350
inline constexpr auto resolution_c    = hex("81 E9 5E 01");
// MOV AX,71
inline constexpr auto x_resolution_a  = hex("B8 47 00");
// MOV AX,75
inline constexpr auto x_resolution_b  = hex("B8 4B 00");
// SUB CX,80
inline constexpr auto x_resolution_c  = hex("83 E9 50");
// ADD AX,AX four times; ADD SI,AX: SI += 16 * AX
inline constexpr auto concat          = hex("03 C0 03 C0 03 C0 03 C0 03 F0");
// 28000 = 80 * 350
inline constexpr auto plane_size_a    = hex("60 6D");
// 28160: plane size A plus two lines
inline constexpr auto plane_size_b    = hex("00 6E");
inline constexpr auto driver_title    = text("EGA (more than 64K)");
}  // namespace ega

// The VGA driver's title; the setup program's VGA description is the same.
inline constexpr auto vga_title = text("VGA 640x480\0_______");
