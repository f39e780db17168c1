/*
 * Describes the three conversions as constant data for convert_image, which tries inputs in order
 * and so takes a DRV before an EXE.
 */
#include "patch/convert.h"
#include "patchsets/patchsets.h"

namespace {
constexpr const char* no_driver = "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\n";
constexpr FileName ega_drv = {"EGAHIRES.DRV", "EGAHIRES.DRV"};
constexpr FileName ega_exe = {"EGAHIRES.EXE", "EGAHIRES.EXE"};
}  // namespace

const ConversionJob vga_driver_job = {
    {ega_drv, ega_exe},
    {"VGAHIRES.%s", "VGAHIRES.%s"},
    "Creating VGAHIRES.%s from EGAHIRES.%s:\n",
    &vga_driver_set,
    no_driver,
};

const ConversionJob vesa_driver_job = {
    {ega_drv, ega_exe},
    {"VESA800.%s", "VESA800.%s"},
    "Creating VESA800.%s from EGAHIRES.%s:\n",
    &vesa_driver_set,
    no_driver,
};

// Neither the output names nor the header hold a "%s", so the extension goes unused here; the null
// second input ends the search.
const ConversionJob setup_job = {
    {{"setup.exe", "SETUP.EXE"}, {nullptr, nullptr}},
    {"vgasetup.exe", "VGASETUP.EXE"},
    "Creating VGASETUP.EXE from SETUP.EXE:\n",
    &setup_set,
    "Cannot open SETUP.EXE for read.\n",
};
