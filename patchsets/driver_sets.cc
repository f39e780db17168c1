/*
 * Builds the two tables that turn the EGA driver into a 640x480 and an 800x600 one, and publishes
 * them as sets for the conversion jobs. Each entry pairs a pattern of the EGA driver with the
 * bytes to put in its place, and apply_patch_set runs the entries in table order over the whole
 * image. A match is overwritten where it stands, so a replacement must keep its pattern's length.
 */
#include "patchsets/ega_patterns.h"
#include "patchsets/patchsets.h"

namespace {

namespace vga {
constexpr auto mode_set        = hex("CD 10 AA B8 12 00 CD 10 B8 00 0F CD 10 3C 12");
constexpr auto resolution_a    = hex("00 A0 80 02 E0 01 50 00");
constexpr auto resolution_b    = hex("F0 00 F0 00 80 02 E0 01");
constexpr auto resolution_b_pe = hex("F5 00 F5 00 80 02 E0 01");
// SUB CX,480, with the line count as a 16-bit immediate.
constexpr auto resolution_c    = hex("81 E9 E0 01");
constexpr auto plane_size_a    = hex("00 96");
constexpr auto plane_size_b    = hex("A0 96");
}  // namespace vga

namespace vesa {
constexpr auto mode_set        = hex("CD 10 AA B8 6A 00 CD 10 B8 00 0F CD 10 3C 6A");
// Same layout as the VGA bytes, low byte first: 20 03 is 0320h = 800, 58 02 is 0258h = 600, and 64
// 00 is 100 = 800 / 8 bytes a line.
constexpr auto resolution_a    = hex("00 A0 20 03 58 02 64 00");
constexpr auto resolution_b    = hex("F0 00 F0 00 20 03 58 02");
constexpr auto resolution_b_pe = hex("F5 00 F5 00 20 03 58 02");
constexpr auto resolution_c    = hex("81 E9 58 02");
constexpr auto x_resolution_a  = hex("B8 5B 00");
constexpr auto x_resolution_b  = hex("B8 5F 00");
constexpr auto x_resolution_c  = hex("83 E9 64");
// PUSH DX; MOV DX,100; MUL DX; POP DX; ADD SI,AX; RET: SI += 100 * AX
constexpr auto concat          = hex("52 BA 64 00 F7 E2 5A 03 F0 C3");
// EA60h = 60000 = 100 * 600; size B adds two lines of 100 bytes, giving EB28h = 60200. Both fit 16
// bits only as unsigned values.
constexpr auto plane_size_a    = hex("60 EA");
constexpr auto plane_size_b    = hex("28 EB");
constexpr auto title           = text("VESA 800x600\0______");
}  // namespace vesa

constexpr PatchEntry vga_entries[] = {
    entry("mode set",        ega::mode_set,        vga::mode_set),
    entry("resolution A",    ega::resolution_a,    vga::resolution_a),
    entry("resolution B",    ega::resolution_b,    vga::resolution_b),
    entry("resolution B PE", ega::resolution_b_pe, vga::resolution_b_pe),
    entry("resolution C",    ega::resolution_c,    vga::resolution_c),
    entry("plane size A",    ega::plane_size_a,    vga::plane_size_a),
    entry("plane size B",    ega::plane_size_b,    vga::plane_size_b),
    entry("driver title",    ega::driver_title,    vga_title),
};

// The x resolution and concat rows have no VGA counterpart; x resolution C and concat carry the
// 100-byte line, so another line length means changing both.
constexpr PatchEntry vesa_entries[] = {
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

}  // namespace

const PatchSet vga_driver_set = patch_set(vga_entries);
const PatchSet vesa_driver_set = patch_set(vesa_entries);
