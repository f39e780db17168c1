// What goes where: the run's jobs in their order, and the names it reads
// and makes, derived from the jobs. The records live beside run_all, so
// that patch/ stays the mechanism and patchsets/ the data; only here do
// the two meet.
#pragma once

#include "common/text.h"
#include "patch/convert.h"
#include "patchsets/patchsets.h"
#include "run/inputs.h"
#include "run/run.h"

namespace jobs_detail {
constexpr const char* no_driver = "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\n";
constexpr FileName ega_drv = {run_inputs::driver, "EGAHIRES.DRV"};
constexpr FileName ega_exe = {"EGAHIRES.EXE", "EGAHIRES.EXE"};
constexpr FileName setup = {run_inputs::setup, "SETUP.EXE"};
}  // namespace jobs_detail

inline constexpr ConversionJob vga_driver_job = {
    {jobs_detail::ega_drv, jobs_detail::ega_exe},
    {"VGAHIRES.%s", "VGAHIRES.%s"},
    "Creating VGAHIRES.%s from EGAHIRES.%s:\n",
    &vga_driver_set,
    jobs_detail::no_driver,
};

inline constexpr ConversionJob vesa_driver_job = {
    {jobs_detail::ega_drv, jobs_detail::ega_exe},
    {"VESA800.%s", "VESA800.%s"},
    "Creating VESA800.%s from EGAHIRES.%s:\n",
    &vesa_driver_set,
    jobs_detail::no_driver,
};

inline constexpr ConversionJob setup_job = {
    {jobs_detail::setup, {nullptr, nullptr}},
    {"vgasetup.exe", "VGASETUP.EXE"},
    "Creating VGASETUP.EXE from SETUP.EXE:\n",
    &setup_set,
    "Cannot open SETUP.EXE for read.\n",
};

// The run: the three conversions in order, then the four copies in order.
// The copies keep their lower-case names whatever extension the drivers took.
inline constexpr const ConversionJob* conversion_jobs[] = {&vga_driver_job, &vesa_driver_job, &setup_job};
inline constexpr CopyJob copy_jobs[] = {
    {run_inputs::grb, "vgahires.grb"},
    {run_inputs::lgo, "vgahires.lgo"},
    {run_inputs::grb, "vesa800.grb"},
    {run_inputs::lgo, "vesa800.lgo"},
};
constexpr u16 conversion_count = sizeof conversion_jobs / sizeof *conversion_jobs;
constexpr u16 copy_count = sizeof copy_jobs / sizeof *copy_jobs;

// Every name the run may read, in the order the jobs name them, and every
// name it may make, whichever extension the driver takes: the look at the
// directory notes what each input opens to, and what stands under each
// output's name.
struct JobNames {
  // Room for the nine outputs, and so for the five inputs: each costs the
  // DOS program its bytes, and a job that names more fails the build.
  static constexpr u16 most = 9;
  const char* inputs[most] = {};
  u16 input_count = 0;
  char outputs[most][name_capacity] = {};
  u16 output_count = 0;

  constexpr void add_input(const char* name) {
    for (u16 k = 0; k < input_count; ++k)
      if (same_text(inputs[k], name)) return;
    inputs[input_count++] = name;
  }
  constexpr void add_output(const char* format, const char* extension) {
    char name[name_capacity] = {};
    form_name(name, format, extension);
    for (u16 k = 0; k < output_count; ++k)
      if (same_text(outputs[k], name)) return;
    for (u16 i = 0; i < name_capacity; ++i) outputs[output_count][i] = name[i];
    ++output_count;
  }
};

constexpr JobNames names_of_jobs() {
  JobNames n;
  for (const ConversionJob* job : conversion_jobs)
    for (const FileName& input : job->inputs)
      if (input.name != nullptr) n.add_input(input.name);
  for (const CopyJob& job : copy_jobs) n.add_input(job.source);
  for (const ConversionJob* job : conversion_jobs)
    for (const FileName& input : job->inputs)
      if (input.name != nullptr) n.add_output(job->output.name, extension_of(input.name));
  for (const CopyJob& job : copy_jobs) n.add_output(job.destination, "");
  return n;
}
inline constexpr JobNames job_names = names_of_jobs();

// The same names as the look takes them.
struct NamePointers {
  const char* at[JobNames::most] = {};
};
constexpr NamePointers output_pointers() {
  NamePointers p;
  for (u16 k = 0; k < job_names.output_count; ++k) p.at[k] = job_names.outputs[k];
  return p;
}
inline constexpr NamePointers output_name_pointers = output_pointers();

inline constexpr const char* const* input_names = job_names.inputs;
constexpr u16 input_name_count = job_names.input_count;
inline constexpr const char* const* output_names = output_name_pointers.at;
constexpr u16 output_name_count = job_names.output_count;
