// Search-and-replace rules, as the patch tables spell them.
#pragma once

#include "common/types.h"

// One rule. Its label (a terminated string) and its two byte strings lie in
// the byte pool of its set; each *_at is where one starts there. Labels come
// first in a pool, within its first 256 bytes. Both byte strings are n long
// and may hold zero bytes, so they are compared by length, never as
// terminated strings.
struct PatchEntry {
  u16 pattern_at;
  u16 replacement_at;
  u8 label_at;
  u8 n;
};

// Entries run in order over the whole image: later patterns see the bytes
// that earlier replacements wrote. The pool holds the strings they name.
struct PatchSet {
  const u8* pool;
  const PatchEntry* entries;
  u16 count;
};

// The strings of an entry of the set.
inline const char* label_of(const PatchSet& set, const PatchEntry& entry) {
  return reinterpret_cast<const char*>(set.pool + entry.label_at);
}
inline const u8* pattern_of(const PatchSet& set, const PatchEntry& entry) { return set.pool + entry.pattern_at; }
inline const u8* replacement_of(const PatchSet& set, const PatchEntry& entry) {
  return set.pool + entry.replacement_at;
}
