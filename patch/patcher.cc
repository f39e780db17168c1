#include "patch/patcher.h"

#include "common/console.h"

namespace {

bool equal(const u8* a, const u8* b, u16 n) {
  for (u16 i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The first position in [from, end) that holds value, or end. Each build
// supplies memchr: the C library's on POSIX, a string scan on DOS.
u8* find_byte(u8* from, const u8* end, u8 value) {
  void* at = __builtin_memchr(from, value, static_cast<unsigned long>(end - from));
  return at != nullptr ? static_cast<u8*>(at) : const_cast<u8*>(end);
}

}  // namespace

void apply_patch(WorkingImage& image, const PatchEntry& entry) {
  const u16 n = entry.n;
  if (n == 0 || image.length < n) return;
  u8* const bytes = image.bytes;
  // One past the last start offset tried, length - n.
  const u8* const end = bytes + (image.length - n) + 1;
  // Only offsets that hold the first byte can match. Each candidate is
  // judged on the bytes as they stand now, so matches that overlap a region
  // just replaced are found as a plain scan would find them.
  for (u8* p = find_byte(bytes, end, entry.pattern[0]); p != end;
       p = find_byte(p + 1, end, entry.pattern[0])) {
    if (!equal(p, entry.pattern, n)) continue;
    const u16 offset = static_cast<u16>(p - bytes);
    console::out("Patching %s at %04x\n", entry.label, nullptr, offset);
    for (u16 i = 0; i < n; ++i) p[i] = entry.replacement[i];
  }
}

void apply_patch_set(WorkingImage& image, const PatchSet& set) {
  for (u16 i = 0; i < set.count; ++i) apply_patch(image, set.entries[i]);
}
