// A test that needs a tool the machine may lack skips without it, saying
// why; where HIRESGEN_REQUIRE_ALL=1 asks that every test run, as CI does,
// the same reason fails it instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace need {
inline bool every_test_must_run() {
  const char* v = std::getenv("HIRESGEN_REQUIRE_ALL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}
}  // namespace need

// Ends the test when present is false: skipped, or failed under
// HIRESGEN_REQUIRE_ALL=1. Use as NEED_TOOL(have("dosbox"), "dosbox is not installed");
#define NEED_TOOL(present, reason)                                                       \
  do {                                                                                   \
    if (!(present)) {                                                                    \
      if (::need::every_test_must_run()) GTEST_FAIL() << reason << " (HIRESGEN_REQUIRE_ALL=1)"; \
      GTEST_SKIP() << reason;                                                            \
    }                                                                                    \
  } while (0)
