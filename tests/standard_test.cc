// The build is compiled as the C++ standard that its configure line asked
// for with -DCMAKE_CXX_STANDARD, or C++17 when it asked for none. A plain
// set() of the standard in CMakeLists.txt would hide the one asked for, and
// the s390x build, which asks for C++20, would quietly be C++17 again.
#include <gtest/gtest.h>

namespace {

TEST(BuildTest, CompiledAsTheStandardAskedFor) {
  const long asked = HIRESGEN_CXX_STANDARD;
  // __cplusplus is the standard's year and month: 201703 for C++17; a
  // compiler gives a standard newer than C++20 a value past C++20's.
  const long year = __cplusplus / 100 % 100;
  if (asked <= 20) {
    EXPECT_EQ(year, asked) << "__cplusplus is " << __cplusplus;
  } else {
    EXPECT_GT(__cplusplus, 202002L);
  }
}

}  // namespace
