// The two things every layer asks of a zero-ended string, with no C
// library below: its length, and whether two are the same bytes.
#pragma once

constexpr unsigned length_of(const char* s) {
  unsigned n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
