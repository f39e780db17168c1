/*
 * Pairs the file names and descriptions of the EGA drivers with the VGA and VESA ones that take
 * their place, and publishes the table as the setup program's patch set.
 */
#include "patchsets/ega_patterns.h"
#include "patchsets/patchsets.h"

namespace {

constexpr auto egahires_drv = text("EGAHIRES.DRV");
constexpr auto egahires_exe = text("EGAHIRES.EXE");
constexpr auto egahibw_drv  = text("EGAHIBW.DRV");
constexpr auto egahibw_exe  = text("EGAHIBW.EXE");
constexpr auto ecd_desc     = text("EGA with Enhanced Color Display (");

constexpr auto vgahires_drv = text("VGAHIRES.DRV");
constexpr auto vgahires_exe = text("VGAHIRES.EXE");
constexpr auto vesa800_drv  = text("VESA800.DRV");
constexpr auto vesa800_exe  = text("VESA800.EXE");
constexpr auto vesa_desc    = text("VESA 800x600\0____________________");

constexpr PatchEntry setup_entries[] = {
    entry("driver name", egahires_drv,      vgahires_drv),
    entry("driver name", egahires_exe,      vgahires_exe),
    entry("driver desc", ega::driver_title, vga_title),
    entry("driver name", egahibw_drv,       vesa800_drv),
    entry("driver name", egahibw_exe,       vesa800_exe),
    entry("driver desc", ecd_desc,          vesa_desc),
};

}  // namespace

// A const at namespace scope is private to its source file unless declared extern first, so the
// declaration in patchsets.h is what lets other files link to it.
const PatchSet setup_set = patch_set(setup_entries);
