// The patcher's rule as it is stated, with no shortcuts: every offset in
// order, each entry over the whole image. The patcher, the fuzzer and the
// benchmark measure themselves against it; the program tests' expected
// files are made with it.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "patch/rules.h"

// The line the program prints for a match, CR LF and all.
inline std::string report_line(const char* label, std::size_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Patching %s at %04zx\r\n", label, offset);
  return line;
}

// Where one match was replaced.
struct ChangedRange {
  std::size_t offset, n;
};

// Applies the set to bytes[0, length); appends each report line to report
// and each changed range to changed, where they are given.
inline void plain_scan(u8* bytes, std::size_t length, const PatchSet& set, std::string* report = nullptr,
                       std::vector<ChangedRange>* changed = nullptr) {
  for (u16 e = 0; e < set.count; ++e) {
    const PatchEntry& entry = set.entries[e];
    for (std::size_t i = 0; entry.n != 0 && i + entry.n <= length; ++i) {
      u16 k = 0;
      while (k < entry.n && bytes[i + k] == pattern_of(set, entry)[k]) ++k;
      if (k != entry.n) continue;
      if (report != nullptr) *report += report_line(label_of(set, entry), i);
      if (changed != nullptr) changed->push_back({i, entry.n});
      std::memcpy(bytes + i, replacement_of(set, entry), entry.n);
    }
  }
}
