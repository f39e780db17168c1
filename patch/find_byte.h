// A word-at-a-time search for one byte value, so that the patcher only
// compares whole patterns at offsets where their first byte stands.
#pragma once

#include "platform/platform.h"

namespace find_byte_detail {

using Word = unsigned long;  // the machine's natural word, 4 or 8 bytes
constexpr Word ones = Word(-1) / 0xFF;
constexpr Word highs = ones << 7;

// A flag in the high bit of each byte of the word at `at` that equals the
// byte spread over `spread`. Flags may be false only above a true one, so
// the lowest flag is always exact.
inline Word flags(const u8* at, Word spread) {
  Word word;
  __builtin_memcpy(&word, at, sizeof word);
  const Word x = word ^ spread;
  return (x - ones) & ~x & highs;
}

// The byte of the lowest flag; both targets are little-endian, so the
// lowest byte of a word is the first in memory.
inline const u8* first_flagged(const u8* at, Word f) { return at + __builtin_ctzl(f) / 8; }

}  // namespace find_byte_detail

// The first position in [from, end) holding value, or end if there is none.
inline const u8* find_byte(const u8* from, const u8* end, u8 value) {
  using namespace find_byte_detail;
  constexpr unsigned long w = sizeof(Word);
  const Word spread = ones * value;
  // Four words a step keep the loads ahead of the tests.
  while (static_cast<unsigned long>(end - from) >= 4 * w) {
    const Word f0 = flags(from, spread), f1 = flags(from + w, spread);
    const Word f2 = flags(from + 2 * w, spread), f3 = flags(from + 3 * w, spread);
    if ((f0 | f1 | f2 | f3) != 0) {
      if (f0 != 0) return first_flagged(from, f0);
      if (f1 != 0) return first_flagged(from + w, f1);
      if (f2 != 0) return first_flagged(from + 2 * w, f2);
      return first_flagged(from + 3 * w, f3);
    }
    from += 4 * w;
  }
  for (; static_cast<unsigned long>(end - from) >= w; from += w)
    if (const Word f = flags(from, spread)) return first_flagged(from, f);
  while (from != end && *from != value) ++from;
  return from;
}
