#include "patch/find_byte.h"
#include "patch/image.h"
#include "platform/console.h"

namespace {

bool equal(const u8* a, const u8* b, u16 n) {
  for (u16 i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

void apply_patch(WorkingImage& image, const PatchEntry& entry) {
  const u16 n = entry.n;
  if (n == 0 || image.length < n) return;
  u8* const bytes = image.bytes;
  // One past the last start offset tried, length - n.
  const u8* const end = bytes + (image.length - n) + 1;
  // Each candidate is judged on the bytes as they stand now, so matches
  // that overlap a region just replaced are found as a plain scan would.
  for (const u8* p = find_byte(bytes, end, entry.pattern[0]); p != end;
       p = find_byte(p + 1, end, entry.pattern[0])) {
    if (!equal(p, entry.pattern, n)) continue;
    const u16 offset = static_cast<u16>(p - bytes);
    console::out("Patching %s at %04x\n", entry.label, nullptr, offset);
    for (u16 i = 0; i < n; ++i) bytes[offset + i] = entry.replacement[i];
  }
}

void apply_patch_set(WorkingImage& image, const PatchSet& set) {
  for (u16 i = 0; i < set.count; ++i) apply_patch(image, set.entries[i]);
}
