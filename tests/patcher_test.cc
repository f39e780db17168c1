// The pattern patcher: every offset in order, overlaps, both ends, zero
// bytes, and the report line for each match.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "patch/patcher.h"
#include "harness/plain_scan.h"
#include "tests/fake_platform.h"
#include "tests/hex.h"

namespace {

// Runs the patcher on small byte strings and compares both the bytes left behind and the text it
// printed with what is expected. Tests share this one image: load fills it, TestSet turns plain
// strings into a patch set, and contents and fake::out give the results. Expected results are
// written out by hand, except in the random test, which takes them from plain_scan. Output gathers
// in the fake platform, so fake::reset must come before a run whose text is compared.
WorkingImage image;

// Clears the whole image first, so no bytes of a longer earlier load remain past the new length.
// The bytes must fit in image.bytes.
void load(const std::string& bytes) {
  image = {};
  std::copy(bytes.begin(), bytes.end(), image.bytes);
  image.length = static_cast<u16>(bytes.size());
}

// Built from the length, not up to a terminator, so zero bytes are compared too.
std::string contents() { return std::string(reinterpret_cast<char*>(image.bytes), image.length); }

// A rule made up by a test, its three strings written out.
struct TestRule {
  std::string label, pattern, replacement;
};

// A patch set of the rules, in order, with their strings one after another
// in a pool of its own.
struct TestSet {
  std::string pool;
  std::vector<PatchEntry> entries;
  // Labels go in first because their offsets are kept in one byte, so each must start below 256.
  // For {"t", "ABC", "xyz"} the pool is t, a zero, ABC, xyz: label at 0, pattern at 2, replacement
  // at 5, n 3.
  TestSet(std::initializer_list<TestRule> rules) {
    std::vector<u8> labels;
    for (const TestRule& r : rules) {
      labels.push_back(static_cast<u8>(pool.size()));
      pool += r.label + '\0';
    }
    for (const TestRule& r : rules) {
      const u16 pattern_at = static_cast<u16>(pool.size());
      pool += r.pattern;
      const u16 replacement_at = static_cast<u16>(pool.size());
      pool += r.replacement;
      // entries.size() is still this rule's index here. The one length covers both strings, so a
      // replacement must be as long as its pattern.
      entries.push_back({pattern_at, replacement_at, labels[entries.size()], static_cast<u8>(r.pattern.size())});
    }
  }
  // Points into this object's pool and entries, so the result must not outlive it.
  PatchSet patch_set() const {
    return {reinterpret_cast<const u8*>(pool.data()), entries.data(), static_cast<u16>(entries.size())};
  }
};

bool apply_one(const TestRule& rule) {
  const TestSet set{rule};
  return apply_patch(image, set.patch_set(), set.entries[0]);
}

// An empty report also means that apply_patch must return false.
struct Case {
  const char* what;
  std::string image;
  TestRule rule;
  std::string expected;
  std::string report;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PatcherTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { fake::reset(); }
};

TEST_P(PatcherTest, RewritesAndReportsEveryMatch) {
  const Case& c = GetParam();
  load(c.image);
  EXPECT_EQ(apply_one(c.rule), !c.report.empty()) << "what it says it found";
  EXPECT_EQ(contents(), c.expected);
  EXPECT_EQ(fake::out, c.report);
  EXPECT_EQ(fake::err, "");
}

// 418 is 0x1a2, which puts a letter and a leading zero in the printed offset.
const std::string far_pad(418, 'x');

// In the "just replaced" case, AAA becomes BAA at 0, and the AA now at 1 becomes BA, giving BBA:
// the scan moves on by one byte and reads what it has written.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatcherTest,
    ::testing::Values(
        Case{"image shorter than the pattern", "AB", {"t", "ABC", "xyz"}, "AB", ""},
        Case{"image exactly the pattern", "ABC", {"t", "ABC", "xyz"}, "xyz", "Patching t at 0000\r\n"},
        Case{"image exactly n but different", "ABD", {"t", "ABC", "xyz"}, "ABD", ""},
        Case{"every occurrence in increasing order", "-AB-AB--AB", {"two", "AB", "ab"}, "-ab-ab--ab",
             "Patching two at 0001\r\nPatching two at 0004\r\nPatching two at 0008\r\n"},
        Case{"first and last possible offsets", "ABxxxxAB", {"e", "AB", "CD"}, "CDxxxxCD",
             "Patching e at 0000\r\nPatching e at 0006\r\n"},
        Case{"a match inside the region just replaced", "AAA", {"o", "AA", "BA"}, "BBA",
             "Patching o at 0000\r\nPatching o at 0001\r\n"},
        Case{"overlapping matches on untouched bytes", "AAAA", {"o", "AAA", "AAA"}, "AAAA",
             "Patching o at 0000\r\nPatching o at 0001\r\n"},
        Case{"zero bytes compared and copied", from_hex("00 00 01 00 00"), {"z", from_hex("00 00"), from_hex("00 07")},
             from_hex("00 07 01 00 07"), "Patching z at 0000\r\nPatching z at 0003\r\n"},
        Case{"a zero byte does not end the pattern", from_hex("41 00 42 41 00 43"), {"z", from_hex("41 00 43"), "xyz"},
             from_hex("41 00 42") + "xyz", "Patching z at 0003\r\n"},
        Case{"offset in lower-case hex", far_pad + "AB", {"label with spaces", "AB", "CD"}, far_pad + "CD",
             "Patching label with spaces at 01a2\r\n"},
        Case{"the first byte alone is no match", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", {"f", "AAAC", "xxxx"},
             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAB", ""}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, and must stay distinct after
      // this.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

// The last entry finds nothing: the set still says that it found some.
TEST(PatchSetTest, LaterEntriesSeeEarlierReplacements) {
  fake::reset();
  // XYZ becomes YZZ by the first rule, which makes the ZZ that the second needs.
  const TestSet rules{{"first", "XY", "YZ"}, {"second", "ZZ", "!!"}, {"third", "QQ", "qq"}};
  load("XYZ");
  EXPECT_TRUE(apply_patch_set(image, rules.patch_set()));
  EXPECT_EQ(contents(), "Y!!");
  EXPECT_EQ(fake::out, "Patching first at 0000\r\nPatching second at 0001\r\n");

  load("QXQ");
  EXPECT_FALSE(apply_patch_set(image, rules.patch_set())) << "no entry found its pattern";
}

TEST(PatchSetTest, FullImageIsScannedToTheLastOffset) {
  fake::reset();
  std::string bytes(image_capacity, '\0');
  bytes.replace(image_capacity - 3, 3, "END");
  load(bytes);
  apply_one({"end", "END", "end"});
  // 0x9c3d is 39997, three bytes before the end of a 40000-byte image.
  EXPECT_EQ(fake::out, "Patching end at 9c3d\r\n");
  EXPECT_EQ(contents().substr(image_capacity - 3), "end");
}

// The first-byte search must find exactly what a plain byte-by-byte scan
// finds, at every alignment, with matches dense enough to overlap.
TEST(PatchSetTest, AgreesWithAPlainSlidingScan) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(12345);
  for (int round = 0; round < 400; ++round) {
    // Lengths run from 0 to 199, so some images may be empty or shorter than the pattern.
    std::string bytes(random() % 200, '\0');
    for (char& b : bytes) b = "AB\0"[random() % 3];
    TestRule rule{"r", std::string(1 + random() % 4, 'A'), ""};
    for (char& b : rule.pattern) b = "AB\0"[random() % 3];
    for (std::size_t i = 0; i < rule.pattern.size(); ++i) rule.replacement += "AB\0"[random() % 3];

    std::string expected = bytes, report;
    plain_scan(reinterpret_cast<u8*>(expected.data()), expected.size(), TestSet{rule}.patch_set(), &report);

    fake::reset();
    load(bytes);
    apply_one(rule);
    ASSERT_EQ(contents(), expected) << "round " << round;
    ASSERT_EQ(fake::out, report) << "round " << round;
  }
}

}  // namespace
