// The names of the program's own, under which a new output is made and an
// old one waits until the new one is in place. Each tells which output it
// belongs to, in 8.3 form: the output's base name in capitals, then ".~",
// the first letter of its extension and one of 36 numbers, 0 to 9 and A
// to Z: VGAHIRES.~D0 for VGAHIRES.DRV, VGASETUP.~E3 for vgasetup.exe.
#pragma once

#include "common/types.h"

namespace replace {

constexpr u16 own_name_capacity = 13;  // eight letters, a dot, three, and the end
constexpr u16 own_name_count = 36;

// The number-th name of the program's own for output.
void own_name(const char* output, u16 number, char (&name)[own_name_capacity]);

}  // namespace replace
