// Arbitrary bytes through each patch set. The first input byte picks the
// set, the rest is the image. What must always hold: the length does not
// change, the result and the reports are those of a plain sliding scan,
// every changed byte lies inside a reported match, and nothing past the
// image's length is read or written (those bytes are poisoned for ASan).
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "patch/image.h"
#include "patchsets/patchsets.h"

namespace {

std::string console;

WorkingImage image;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

struct Window {
  std::size_t offset, n;
};

// The scan as the rule states it: every offset in order, no shortcuts. It
// returns the report lines and notes the window of each match.
std::string reference(std::vector<u8>& bytes, const PatchSet& set, std::vector<Window>& windows) {
  std::string report;
  for (u16 e = 0; e < set.count; ++e) {
    const PatchEntry& entry = set.entries[e];
    for (std::size_t i = 0; i + entry.n <= bytes.size(); ++i) {
      if (std::memcmp(&bytes[i], entry.pattern, entry.n) != 0) continue;
      char line[64];
      std::snprintf(line, sizeof line, "Patching %s at %04zx\r\n", entry.label, i);
      report += line;
      windows.push_back({i, entry.n});
      std::memcpy(&bytes[i], entry.replacement, entry.n);
    }
  }
  return report;
}

}  // namespace

namespace platform {
// Patching touches no file; only its reports reach the console.
Handle open_for_read(const char*) { std::abort(); }
Handle create_for_write(const char*) { std::abort(); }
int read(Handle, u8*, u16) { std::abort(); }
bool write(Handle, const u8*, u16) { std::abort(); }
bool close(Handle) { std::abort(); }
void write_console(Stream, const char* bytes, u16 count) { console.append(bytes, count); }
void exit(int) { std::abort(); }
}  // namespace platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const PatchSet* sets[] = {&vga_driver_set, &vesa_driver_set, &setup_set};
  const PatchSet& set = *sets[data[0] % 3];
  const std::vector<u8> input(data + 1, data + 1 + std::min<size_t>(size - 1, image_capacity));

  std::memset(image.bytes, 0, sizeof image.bytes);
  std::copy(input.begin(), input.end(), image.bytes);
  image.length = static_cast<u16>(input.size());
  console.clear();
  ASAN_POISON_MEMORY_REGION(image.bytes + image.length, image_capacity - image.length);
  apply_patch_set(image, set);
  ASAN_UNPOISON_MEMORY_REGION(image.bytes + image.length, image_capacity - image.length);

  check(image.length == input.size(), "the length changed");
  for (std::size_t i = image.length; i < image_capacity; ++i) check(image.bytes[i] == 0, "a byte past the end changed");

  std::vector<u8> expected = input;
  std::vector<Window> windows;
  check(console == reference(expected, set, windows), "the reports differ from a plain scan");
  check(std::equal(expected.begin(), expected.end(), image.bytes), "the bytes differ from a plain scan");

  // Each report line stands for one window, so a change outside all of
  // them is a change that no report owns up to.
  std::vector<bool> covered(input.size(), false);
  for (const Window& w : windows)
    for (std::size_t i = w.offset; i < w.offset + w.n; ++i) covered[i] = true;
  for (std::size_t i = 0; i < input.size(); ++i)
    check(covered[i] || image.bytes[i] == input[i], "a byte changed outside every reported match");
  return 0;
}
