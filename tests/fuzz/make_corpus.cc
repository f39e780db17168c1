// Seeds for the patcher fuzzer: for each set, its patterns planted in
// filler, overlapping pairs, the smallest images around one pattern, and a
// full 40000-byte image with every pattern and pair at its far end.
#include <fstream>
#include <string>

#include "patch/image.h"
#include "patchsets/patchsets.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const PatchSet* sets[] = {&vga_driver_set, &vesa_driver_set, &setup_set};
  int count = 0;
  auto seed = [&](char set, const std::string& image) {
    std::ofstream(std::string(argv[1]) + "/seed-" + std::to_string(count++), std::ios::binary) << set << image;
  };
  for (char s = 0; s < 3; ++s) {
    const PatchSet& set = *sets[static_cast<int>(s)];
    std::string all;
    for (u16 i = 0; i < set.count; ++i) {
      const PatchEntry& e = set.entries[i];
      const std::string pattern(reinterpret_cast<const char*>(pattern_of(set, e)), e.n);
      all += std::string(5, '\x90') + pattern;
      seed(s, pattern);
      seed(s, pattern.substr(0, e.n - 1));
      seed(s, pattern + pattern.substr(1) + pattern);
    }
    seed(s, all);
    std::string pairs;
    for (u16 i = 0; i < set.count; ++i) {
      const PatchEntry& e = set.entries[i];
      const std::string pattern(reinterpret_cast<const char*>(pattern_of(set, e)), e.n);
      pairs += pattern + pattern.substr(1) + pattern;
    }
    const std::string tail = all + pairs;
    seed(s, std::string(image_capacity - tail.size(), '\x90') + tail);
  }
  return 0;
}
