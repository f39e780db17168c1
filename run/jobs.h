// What goes where: the run's jobs in their order and the names it reads.
// The records live beside run_all, so that patch/ stays the mechanism and
// patchsets/ the data; only here do the two meet.
#pragma once

#include "patch/convert.h"
#include "run/inputs.h"
#include "run/run.h"

// Every name the run may read (the four of run_inputs, and the driver's
// second name), and every name it may make, whichever extension the
// driver takes: the look at the directory notes what each input opens to,
// and what stands under each output's name.
constexpr u16 input_name_count = 5;
extern const char* const input_names[input_name_count];
constexpr u16 output_name_count = 9;
extern const char* const output_names[output_name_count];

extern const ConversionJob vga_driver_job;
extern const ConversionJob vesa_driver_job;
extern const ConversionJob setup_job;

// The run: the three conversions in order, then the four copies in order.
constexpr u16 conversion_count = 3;
constexpr u16 copy_count = 4;
extern const ConversionJob* const conversion_jobs[conversion_count];
extern const CopyJob copy_jobs[copy_count];
