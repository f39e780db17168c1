// What a test does when a tool it needs is missing from the machine: it
// skips, saying why; where HIRESGEN_REQUIRE_ALL=1 asks that every test run,
// as CI does, the same reason fails it instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace missing_tool {
inline bool every_test_must_run() {
  const char* v = std::getenv("HIRESGEN_REQUIRE_ALL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}
}  // namespace missing_tool

// Ends the test when present is false: skipped, or failed under
// HIRESGEN_REQUIRE_ALL=1. Use as NEED_TOOL(have("dosbox"), "dosbox is not installed");
#define NEED_TOOL(present, reason)                                                       \
  do {                                                                                   \
    if (!(present)) {                                                                    \
      if (::missing_tool::every_test_must_run()) GTEST_FAIL() << reason << " (HIRESGEN_REQUIRE_ALL=1)"; \
      GTEST_SKIP() << reason;                                                            \
    }                                                                                    \
  } while (0)
