// Names as DOS matches them: ASCII letters without regard to case, every
// other byte as it stands. Freestanding, for every platform's listing.
#pragma once

namespace names {

inline char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool same_ignoring_case(const char* a, const char* b) {
  for (; folded(*a) == folded(*b); ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// Byte order, each byte unsigned, as strcmp orders names.
inline bool before(const char* a, const char* b) {
  for (; *a == *b && *a != '\0'; ++a, ++b) {
  }
  return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);
}

inline bool same(const char* a, const char* b) { return !before(a, b) && !before(b, a); }

// Whether candidate stands for wanted better than best, the pick so far
// (null for none): the exact name first, else the first in byte order that
// equals it ignoring case.
inline bool better(const char* wanted, const char* candidate, const char* best) {
  if (!same_ignoring_case(candidate, wanted)) return false;
  if (best == nullptr) return true;
  if (same(best, wanted)) return false;
  return same(candidate, wanted) || before(candidate, best);
}

}  // namespace names
