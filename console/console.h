// Messages on the two console streams. A message is a fixed text that may
// hold up to two "%s" (filled from first, then second) and one "%04x"
// (filled from number); each line feed goes out as CR LF, and every message
// reaches the stream whole before the call returns. Freestanding, as the
// jobs are: the platform seam below it is all it writes through.
#pragma once

#include "common/types.h"
#include "platform/platform.h"

namespace console {

void say(platform::Stream stream, const char* format, const char* first = nullptr,
         const char* second = nullptr, u16 number = 0);

void out(const char* format, const char* first = nullptr, const char* second = nullptr,
         u16 number = 0);

void err(const char* format, const char* first = nullptr, const char* second = nullptr);

// True once any text meant for standard output could not be written. A
// failing standard error is not remembered: there is nowhere to say so.
bool output_lost();

// Forgets a lost output; for a test that runs the program more than once.
void reset();

}  // namespace console
