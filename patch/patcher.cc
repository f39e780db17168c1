#include "patch/patcher.h"

#include "console/console.h"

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

// Kept a call of its own: inlined into its one caller, its loop would share
// that caller's registers and spill to the stack.
__attribute__((noinline)) bool apply_patch(WorkingImage& image, const PatchSet& set,
                                           const PatchEntry& entry) {
  const u16 n = entry.n;
  bool found = false;
  if (n == 0 || image.length < n) return found;
  u8* const bytes = image.bytes;
  // One past the last start offset tried, length - n.
  const u8* const end = bytes + (image.length - n) + 1;
  // Only offsets that hold the first byte can match. Each candidate is
  // judged on the bytes as they stand now, so matches that overlap a region
  // just replaced are found as the plain scan finds them.
  for (u8* p = bytes;; ++p) {
    p = find_byte(p, end, pattern_of(set, entry)[0]);
    if (p == end) return found;
    if (!equal(p, pattern_of(set, entry), n)) continue;
    console::out("Patching %s at %04x\n", label_of(set, entry), nullptr, static_cast<u16>(p - bytes));
    __builtin_memcpy(p, replacement_of(set, entry), n);
    found = true;
  }
}

bool apply_patch_set(WorkingImage& image, const PatchSet& set) {
  bool found = false;
  for (u16 i = 0; i < set.count; ++i) found |= apply_patch(image, set, set.entries[i]);
  return found;
}
