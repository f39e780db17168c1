// What a job returns and what the program exits with, named once.
#pragma once

namespace status {
constexpr int ok = 0;
constexpr int failed = 1;
}  // namespace status
