// Synthetic input files made from the compiled patch tables: a driver that
// holds every EGA pattern once and a setup program that holds every setup
// pattern once. Nothing in them comes from a real file.
#pragma once

#include <string>

#include "patchsets/patchsets.h"

namespace synthetic {

inline std::string pattern(const PatchSet& set, const PatchEntry& entry) {
  return std::string(reinterpret_cast<const char*>(pattern_of(set, entry)), entry.n);
}

// The VESA set searches for every EGA pattern, the VGA set for some of
// them. Each stands once, in table order, after lead, with filler NOPs
// before, between and after them.
inline std::string driver(const std::string& lead, std::size_t filler) {
  const std::string nops(filler, '\x90');
  std::string bytes = lead;
  for (u16 i = 0; i < vesa_driver_set.count; ++i) bytes += nops + pattern(vesa_driver_set, vesa_driver_set.entries[i]);
  return bytes + nops;
}

// Each setup pattern after a zero byte, as a program's strings stand; the
// last description goes on as the EGA driver's does.
inline std::string setup(const std::string& lead) {
  std::string bytes = lead;
  for (u16 i = 0; i < setup_set.count; ++i) bytes += '\0' + pattern(setup_set, setup_set.entries[i]);
  return bytes + "640x350)" + '\0';
}

}  // namespace synthetic
