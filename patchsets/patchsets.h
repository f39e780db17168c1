// The patch sets that define each derived file.
#pragma once

#include "patch/rules.h"

extern const PatchSet vga_driver_set;   // EGA driver to VGA 640 x 480
extern const PatchSet vesa_driver_set;  // EGA driver to VESA 800 x 600
extern const PatchSet setup_set;        // setup program to the VGA/VESA one
