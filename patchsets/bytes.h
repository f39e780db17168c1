// Compile-time byte strings, so that the patch tables can be written as the
// hex dumps and texts they are, and a slip in their form fails the build.
#pragma once

#include "patch/rules.h"

template <u16 N>
struct Bytes {
  u8 at[N];
};

namespace bytes_detail {
// Not constexpr: reaching it during constant evaluation stops the build.
void malformed_hex_string();

constexpr u8 nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<u8>(c - 'A' + 10);
  malformed_hex_string();
  return 0;
}
}  // namespace bytes_detail

// "CD 10 AA": two upper-case hex digits a byte, one space between bytes.
template <unsigned L>
constexpr Bytes<L / 3> hex(const char (&dump)[L]) {
  static_assert(L % 3 == 0, "a hex string is pairs of digits, one space apart");
  Bytes<L / 3> out{};
  for (unsigned i = 0; i < L / 3; ++i) {
    if (i != 0 && dump[3 * i - 1] != ' ') bytes_detail::malformed_hex_string();
    out.at[i] = static_cast<u8>(bytes_detail::nibble(dump[3 * i]) << 4 |
                                bytes_detail::nibble(dump[3 * i + 1]));
  }
  return out;
}

// The characters of a literal without its terminating zero; zero bytes
// written inside it ("VGA\0___") are kept.
template <unsigned L>
constexpr Bytes<L - 1> text(const char (&chars)[L]) {
  Bytes<L - 1> out{};
  for (unsigned i = 0; i + 1 < L; ++i) out.at[i] = static_cast<u8>(chars[i]);
  return out;
}

// A rule as a table row states it, before the rows' bytes are gathered into
// the pool of their set.
struct PatchRow {
  const char* label;
  const u8* pattern;
  const u8* replacement;
  u16 n;
};

// A rule whose pattern and replacement have the same length by construction.
template <u16 N>
constexpr PatchRow entry(const char* label, const Bytes<N>& pattern, const Bytes<N>& replacement) {
  return PatchRow{label, pattern.at, replacement.at, N};
}
