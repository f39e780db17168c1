// The rows of the setup program's set: the EGA drivers' file names and
// descriptions, and the new drivers' in their place.
#pragma once

#include "patchsets/ega_patterns.h"

namespace setup_text {
inline constexpr auto egahires_drv = text("EGAHIRES.DRV");
inline constexpr auto egahires_exe = text("EGAHIRES.EXE");
inline constexpr auto egahibw_drv  = text("EGAHIBW.DRV");
inline constexpr auto egahibw_exe  = text("EGAHIBW.EXE");
inline constexpr auto ecd_desc     = text("EGA with Enhanced Color Display (");

// Each new name is as long as the one it replaces, since a row holds a single length for both
// strings: 12 characters for the EGAHIRES to VGAHIRES pairs, 11 for EGAHIBW to VESA800.
inline constexpr auto vgahires_drv = text("VGAHIRES.DRV");
inline constexpr auto vgahires_exe = text("VGAHIRES.EXE");
inline constexpr auto vesa800_drv  = text("VESA800.DRV");
inline constexpr auto vesa800_exe  = text("VESA800.EXE");
// Twelve characters, the zero that ends the text and 20 underscores of filler make 33 bytes, the
// length of ecd_desc.
inline constexpr auto vesa_desc    = text("VESA 800x600\0____________________");
}  // namespace setup_text

// The third row takes both its strings from ega_patterns.h, 19 bytes each; the pool stores a
// string or label once however many rows repeat it.
inline constexpr PatchRow setup_rows[] = {
    entry("driver name", setup_text::egahires_drv, setup_text::vgahires_drv),
    entry("driver name", setup_text::egahires_exe, setup_text::vgahires_exe),
    entry("driver desc", ega::driver_title,        vga_title),
    entry("driver name", setup_text::egahibw_drv,  setup_text::vesa800_drv),
    entry("driver name", setup_text::egahibw_exe,  setup_text::vesa800_exe),
    entry("driver desc", setup_text::ecd_desc,     setup_text::vesa_desc),
};
