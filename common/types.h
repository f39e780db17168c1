// The byte and the 16-bit count that every layer speaks in.
#pragma once

using u8 = unsigned char;
using u16 = unsigned short;
