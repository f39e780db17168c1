// What goes where: the three conversion jobs and the files they read. The
// records live beside run_all, so that patch/ stays the mechanism and
// patchsets/ the data; only here do the two meet.
#pragma once

#include "patch/convert.h"

// Every name the run reads, whether or not this run reads it; no output may
// be one of these files.
extern const FileList input_files;

extern const ConversionJob vga_driver_job;
extern const ConversionJob vesa_driver_job;
extern const ConversionJob setup_job;
