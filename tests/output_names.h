// The run's outputs by name, for the tests that run the program: which it
// derives, which it copies, and what stands before each kind of output is
// created.
#pragma once

#include <set>
#include <string>

#include "tests/fixtures.h"

namespace fixtures {

inline const std::set<std::string> derived = {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe"};
inline const std::set<std::string> copies = {"vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo"};

inline std::set<std::string> with(std::set<std::string> names, const std::set<std::string>& more) {
  names.insert(more.begin(), more.end());
  return names;
}

// Outputs by the lines printed before their job creates them and the
// outputs made before them.
struct OutputKind {
  const char* name;
  const char* shown;
  int out_lines;
  std::set<std::string> made_before;
};

inline const OutputKind output_kinds[] = {
    {"VGAHIRES.DRV", "VGAHIRES.DRV", after_vga_job, {}},
    {"vgasetup.exe", "VGASETUP.EXE", after_all_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
    {"vesa800.lgo", "vesa800.lgo", after_all_jobs, with(derived, {"vgahires.grb", "vgahires.lgo", "vesa800.grb"})},
};

}  // namespace fixtures
