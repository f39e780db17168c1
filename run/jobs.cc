#include "run/jobs.h"

#include "patchsets/patchsets.h"

namespace {
constexpr const char* no_driver = "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\n";
// The first name is the one used on disk, the second the one messages show: setup.exe is opened
// but reported as SETUP.EXE.
constexpr FileName ega_drv = {run_inputs::driver, "EGAHIRES.DRV"};
constexpr FileName ega_exe = {"EGAHIRES.EXE", "EGAHIRES.EXE"};
constexpr FileName setup = {run_inputs::setup, "SETUP.EXE"};
constexpr const char* grb = run_inputs::grb;
constexpr const char* lgo = run_inputs::lgo;
}  // namespace

const char* const input_names[input_name_count] = {ega_drv.name, ega_exe.name, setup.name, grb, lgo};
const char* const output_names[output_name_count] = {
    "VGAHIRES.DRV", "VGAHIRES.EXE", "VESA800.DRV",  "VESA800.EXE", "vgasetup.exe",
    "vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo",
};

// Each %s takes the extension of the input that opened, so EGAHIRES.EXE yields VGAHIRES.EXE.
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

// The null pair means that there is no second name to try.
const ConversionJob setup_job = {
    {setup, {nullptr, nullptr}},
    {"vgasetup.exe", "VGASETUP.EXE"},
    "Creating VGASETUP.EXE from SETUP.EXE:\n",
    &setup_set,
    "Cannot open SETUP.EXE for read.\n",
};

const ConversionJob* const conversion_jobs[conversion_count] = {&vga_driver_job, &vesa_driver_job, &setup_job};

// The copies keep their lower-case names whatever extension the drivers took.
const CopyJob copy_jobs[copy_count] = {
    {grb, "vgahires.grb"},
    {lgo, "vgahires.lgo"},
    {grb, "vesa800.grb"},
    {lgo, "vesa800.lgo"},
};
