#include "run/jobs.h"

#include "patchsets/patchsets.h"

namespace {
constexpr const char* no_driver = "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\n";
constexpr FileName ega_drv = {"EGAHIRES.DRV", "EGAHIRES.DRV"};
constexpr FileName ega_exe = {"EGAHIRES.EXE", "EGAHIRES.EXE"};
constexpr FileName setup = {"setup.exe", "SETUP.EXE"};

constexpr FileName inputs[] = {
    ega_drv,
    ega_exe,
    setup,
    {"egahires.grb", "egahires.grb"},
    {"egahires.lgo", "egahires.lgo"},
};
}  // namespace

const FileList input_files = {inputs, sizeof inputs / sizeof inputs[0]};

const ConversionJob vga_driver_job = {
    {ega_drv, ega_exe},
    {"VGAHIRES.%s", "VGAHIRES.%s"},
    "Creating VGAHIRES.%s from EGAHIRES.%s:\n",
    &vga_driver_set,
    no_driver,
    &input_files,
};

const ConversionJob vesa_driver_job = {
    {ega_drv, ega_exe},
    {"VESA800.%s", "VESA800.%s"},
    "Creating VESA800.%s from EGAHIRES.%s:\n",
    &vesa_driver_set,
    no_driver,
    &input_files,
};

const ConversionJob setup_job = {
    {setup, {nullptr, nullptr}},
    {"vgasetup.exe", "VGASETUP.EXE"},
    "Creating VGASETUP.EXE from SETUP.EXE:\n",
    &setup_set,
    "Cannot open SETUP.EXE for read.\n",
    &input_files,
};
