// The in-memory copy of the one file being converted, and the rules that
// rewrite it.
#pragma once

#include "platform/platform.h"

constexpr u16 image_capacity = 40000;

struct WorkingImage {
  u8 bytes[image_capacity];
  u16 length;  // bytes that hold file data; the rest are zero after a load
};

// One search-and-replace rule. Both byte strings are n long and may hold
// zero bytes, so they are compared by length, never as terminated strings.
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

// Rewrites every offset where the pattern stands, reporting each match with
// a "Patching" line before replacing it.
void apply_patch(WorkingImage& image, const PatchEntry& entry);

void apply_patch_set(WorkingImage& image, const PatchSet& set);
