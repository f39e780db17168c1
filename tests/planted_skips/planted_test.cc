// Planted for planted_skips_test.sh: a skip and a disabled test, each of
// which must fail a run under HIRESGEN_REQUIRE_ALL=1, and a test that runs.
#include <gtest/gtest.h>

TEST(Planted, Runs) { EXPECT_EQ(1 + 1, 2); }

TEST(Planted, Skips) { GTEST_SKIP() << "planted"; }

TEST(Planted, DISABLED_IsDisabled) {}
