// A word-at-a-time search for one byte value, so that the patcher only
// compares whole patterns at offsets where their first byte stands.
#pragma once

#include "platform/platform.h"

// The first position in [from, end) holding value, or end if there is none.
inline const u8* find_byte(const u8* from, const u8* end, u8 value) {
  using Word = unsigned long;  // the machine's natural word, 4 or 8 bytes
  constexpr Word ones = Word(-1) / 0xFF;
  constexpr Word highs = ones << 7;
  const Word spread = ones * value;
  while (static_cast<unsigned long>(end - from) >= sizeof(Word)) {
    Word word;
    __builtin_memcpy(&word, from, sizeof word);
    const Word x = word ^ spread;  // a zero byte where value stands
    if (((x - ones) & ~x & highs) != 0) break;
    from += sizeof(Word);
  }
  while (from != end && *from != value) ++from;
  return from;
}
