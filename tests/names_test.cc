// The one rule every platform's listing picks a name by: the exact name,
// else the first in byte order that equals it ignoring ASCII case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/names.h"

namespace {

const char* pick(const char* wanted, const std::vector<const char*>& listing) {
  const char* best = nullptr;
  for (const char* name : listing)
    if (names::better(wanted, name, best)) best = name;
  return best;
}

TEST(NamesTest, TheExactNameElseTheFirstInByteOrder) {
  struct Row {
    const char* wanted;
    std::vector<const char*> listing;
    const char* picked;  // null for none
  };
  const Row rows[] = {
      {"setup.exe", {"SETUP.EXE", "setup.exe", "Setup.exe"}, "setup.exe"},
      {"setup.exe", {"setup.exe", "SETUP.EXE"}, "setup.exe"},
      {"setup.exe", {"Setup.exe", "SETUP.EXE", "setUP.exe"}, "SETUP.EXE"},
      {"EGAHIRES.DRV", {"egahires.drv", "Egahires.Drv"}, "Egahires.Drv"},
      {"vgahires.grb", {"vgahires.gr", "vgahires.grbx", "vgahires"}, nullptr},
      // Only ASCII letters fold: bytes above 127 and other marks stand.
      {"a\xc3\xa9.txt", {"A\xc3\x89.TXT", "A\xc3\xa9.TXT"}, "A\xc3\xa9.TXT"},
      {"a[b", {"A{B", "A[B"}, "A[B"},
      // Byte order counts each byte unsigned.
      {"x", {"X"}, "X"},
      {"az", {"AZ"}, "AZ"},  // the first and the last letter fold too
      {"ab\xff", {"AB\xff", "aB\xff"}, "AB\xff"},
  };
  for (const Row& row : rows) {
    const char* got = pick(row.wanted, row.listing);
    if (row.picked == nullptr) {
      EXPECT_EQ(got, nullptr) << row.wanted;
    } else {
      ASSERT_NE(got, nullptr) << row.wanted;
      EXPECT_STREQ(got, row.picked) << row.wanted;
    }
  }
  EXPECT_TRUE(names::before("A\x7f", "A\x80"));
  EXPECT_FALSE(names::before("A\x80", "A\x7f"));
  EXPECT_FALSE(names::before("same", "same"));
}

}  // namespace
