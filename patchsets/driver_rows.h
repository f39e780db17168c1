// The rows of the two driver sets: the EGA driver's bytes and what the VGA
// and the VESA drivers hold in their place.
#pragma once

#include "patchsets/ega_patterns.h"

namespace vga {
// INT 10h; STOSB; MOV AX,0012h; INT 10h; MOV AX,0F00h; INT 10h; CMP AL,12h: sets BIOS mode 12h,
// then asks for the current mode and compares. The mode number stands twice, and the two must
// agree.
inline constexpr auto mode_set        = hex("CD 10 AA B8 12 00 CD 10 B8 00 0F CD 10 3C 12");
// Words are stored low byte first: 80 02 is 0280h = 640, E0 01 is 01E0h = 480, and 50 00 is 80,
// the bytes in a line at eight pixels a byte.
inline constexpr auto resolution_a    = hex("00 A0 80 02 E0 01 50 00");
inline constexpr auto resolution_b    = hex("F0 00 F0 00 80 02 E0 01");
inline constexpr auto resolution_b_pe = hex("F5 00 F5 00 80 02 E0 01");
inline constexpr auto resolution_c    = hex("81 E9 E0 01");
// 9600h = 38400 = 80 * 480, one plane; size B is 96A0h = 38560, which is 160 bytes or two lines
// more.
inline constexpr auto plane_size_a    = hex("00 96");
inline constexpr auto plane_size_b    = hex("A0 96");
}  // namespace vga

namespace vesa {
inline constexpr auto mode_set        = hex("CD 10 AA B8 6A 00 CD 10 B8 00 0F CD 10 3C 6A");
inline constexpr auto resolution_a    = hex("00 A0 20 03 58 02 64 00");
inline constexpr auto resolution_b    = hex("F0 00 F0 00 20 03 58 02");
inline constexpr auto resolution_b_pe = hex("F5 00 F5 00 20 03 58 02");
inline constexpr auto resolution_c    = hex("81 E9 58 02");
inline constexpr auto x_resolution_a  = hex("B8 5B 00");
inline constexpr auto x_resolution_b  = hex("B8 5F 00");
// SUB CX,100. The immediate is a single sign-extended byte, so a value above 127 would be taken as
// negative.
inline constexpr auto x_resolution_c  = hex("83 E9 64");
// PUSH DX; MOV DX,100; MUL DX; POP DX; ADD SI,AX; RET: SI += 100 * AX
inline constexpr auto concat          = hex("52 BA 64 00 F7 E2 5A 03 F0 C3");
inline constexpr auto plane_size_a    = hex("60 EA");
inline constexpr auto plane_size_b    = hex("28 EB");
// Twelve characters, a zero and six underscores make 19 bytes; entry takes both strings as
// Bytes<N>, so a title of another length than the pattern's does not compile.
inline constexpr auto title           = text("VESA 800x600\0______");
}  // namespace vesa

inline constexpr PatchRow vga_rows[] = {
    entry("mode set",        ega::mode_set,        vga::mode_set),
    entry("resolution A",    ega::resolution_a,    vga::resolution_a),
    entry("resolution B",    ega::resolution_b,    vga::resolution_b),
    entry("resolution B PE", ega::resolution_b_pe, vga::resolution_b_pe),
    entry("resolution C",    ega::resolution_c,    vga::resolution_c),
    entry("plane size A",    ega::plane_size_a,    vga::plane_size_a),
    entry("plane size B",    ega::plane_size_b,    vga::plane_size_b),
    entry("driver title",    ega::driver_title,    vga_title),
};

// Order matters: each row runs over the whole image, so a short pattern late in the table, such as
// a two-byte plane size, can also match bytes that an earlier row wrote.
inline constexpr PatchRow vesa_rows[] = {
    entry("mode set",        ega::mode_set,        vesa::mode_set),
    entry("resolution A",    ega::resolution_a,    vesa::resolution_a),
    entry("resolution B",    ega::resolution_b,    vesa::resolution_b),
    entry("resolution B PE", ega::resolution_b_pe, vesa::resolution_b_pe),
    entry("resolution C",    ega::resolution_c,    vesa::resolution_c),
    entry("x resolution A",  ega::x_resolution_a,  vesa::x_resolution_a),
    entry("x resolution B",  ega::x_resolution_b,  vesa::x_resolution_b),
    entry("x resolution C",  ega::x_resolution_c,  vesa::x_resolution_c),
    entry("concat",          ega::concat,          vesa::concat),
    entry("plane size A",    ega::plane_size_a,    vesa::plane_size_a),
    entry("plane size B",    ega::plane_size_b,    vesa::plane_size_b),
    entry("driver title",    ega::driver_title,    vesa::title),
};
