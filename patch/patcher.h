// The pattern patcher: a sliding search over the image that compares a
// pattern only where its first byte stands, with the result of the plain
// scan (harness/plain_scan.h), which tries every offset.
#pragma once

#include "patch/image.h"
#include "patch/rules.h"

// Rewrites every offset where the set's entry finds its pattern, overlaps
// included, reporting each match with a "Patching" line before replacing it;
// true if it found any.
bool apply_patch(WorkingImage& image, const PatchSet& set, const PatchEntry& entry);

// Applies the entries one after the other, in table order; true if any of
// them found its pattern.
bool apply_patch_set(WorkingImage& image, const PatchSet& set);
