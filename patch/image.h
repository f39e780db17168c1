// The in-memory copy of the one file being converted.
#pragma once

#include "common/types.h"

constexpr u16 image_capacity = 40000;

struct WorkingImage {
  u8 bytes[image_capacity];
  u16 length;  // bytes that hold file data; the rest are zero after a load
};

// The one image of the run. Each conversion job clears and loads it in
// turn; the companion copies, which come last, use it as their buffer.
extern WorkingImage working_image;
