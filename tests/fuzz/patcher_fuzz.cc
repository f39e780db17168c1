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

#include "patch/patcher.h"
#include "patchsets/patchsets.h"
#include "harness/console_only_platform.h"
#include "harness/plain_scan.h"

namespace {

WorkingImage image;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const PatchSet* sets[] = {&vga_driver_set, &vesa_driver_set, &setup_set};
  const PatchSet& set = *sets[data[0] % 3];
  const std::vector<u8> input(data + 1, data + 1 + std::min<size_t>(size - 1, image_capacity));

  std::memset(image.bytes, 0, sizeof image.bytes);
  std::copy(input.begin(), input.end(), image.bytes);
  image.length = static_cast<u16>(input.size());
  console_text.clear();
  ASAN_POISON_MEMORY_REGION(image.bytes + image.length, image_capacity - image.length);
  apply_patch_set(image, set);
  ASAN_UNPOISON_MEMORY_REGION(image.bytes + image.length, image_capacity - image.length);

  check(image.length == input.size(), "the length changed");
  for (std::size_t i = image.length; i < image_capacity; ++i) check(image.bytes[i] == 0, "a byte past the end changed");

  std::vector<u8> expected = input;
  std::string report;
  std::vector<ChangedRange> changed;
  plain_scan(expected.data(), expected.size(), set, &report, &changed);
  check(console_text == report, "the reports differ from a plain scan");
  check(std::equal(expected.begin(), expected.end(), image.bytes), "the bytes differ from a plain scan");

  // Each report line stands for one changed range, so a change outside all
  // of them is a change that no report owns up to.
  std::vector<bool> covered(input.size(), false);
  for (const ChangedRange& r : changed)
    for (std::size_t i = r.offset; i < r.offset + r.n; ++i) covered[i] = true;
  for (std::size_t i = 0; i < input.size(); ++i)
    check(covered[i] || image.bytes[i] == input[i], "a byte changed outside every reported match");
  return 0;
}
