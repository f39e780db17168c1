// Search-and-replace rules, as the patch tables spell them.
#pragma once

#include "common/types.h"

// One rule. Both byte strings are n long and may hold zero bytes, so they
// are compared by length, never as terminated strings.
struct PatchEntry {
  const char* label;
  const u8* pattern;
  const u8* replacement;
  u16 n;
};

// Entries run in order over the whole image: later patterns see the bytes
// that earlier replacements wrote.
struct PatchSet {
  const PatchEntry* entries;
  u16 count;
};
