// The console formatter: the bytes each message puts on its stream, and
// nothing on the other, through the in-memory platform.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "tests/fake_platform.h"

namespace {

using platform::Stream;

// A file name longer than the formatter's line buffer, and than any buffer
// a message could fit in.
const std::string long_name(300, 'N');

// One call of console::say and the exact bytes it must produce. The strings fill the %s directives
// in order and number fills %04x; what a format does not use is passed as nullptr or 0.
struct Message {
  const char* what;
  Stream stream;
  const char* format;
  const char* first;
  const char* second;
  u16 number;
  std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup and names a failing case by it,
// instead of dumping the struct's raw bytes.
void PrintTo(const Message& m, std::ostream* os) { *os << m.what; }

class SayTest : public ::testing::TestWithParam<Message> {
 protected:
  // The captured streams are shared by all cases, so text left by an earlier one would spoil the
  // exact comparisons.
  void SetUp() override { fake::reset(); }
};

TEST_P(SayTest, PutsExactlyTheseBytesOnItsStream) {
  const Message& m = GetParam();
  console::say(m.stream, m.format, m.first, m.second, m.number);
  const std::string& written = m.stream == Stream::out ? fake::out : fake::err;
  const std::string& other = m.stream == Stream::out ? fake::err : fake::out;
  EXPECT_EQ(written, m.expected);
  EXPECT_EQ(other, "");
}

// Expected texts end lines with \r\n where the formats have \n, as each line feed gains its own
// carriage return. The long name is passed as a pointer into long_name, which lives as long as the
// program, so it stays valid until the case runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, SayTest,
    ::testing::Values(
        Message{"two_strings", Stream::err, "%s is the same file as %s.\n", "VGAHIRES.DRV", "EGAHIRES.DRV", 0,
                "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
        Message{"null_string", Stream::out, "[%s]\n", nullptr, nullptr, 0, "[]\r\n"},
        Message{"hex_zero", Stream::out, "at %04x\n", nullptr, nullptr, 0x0000, "at 0000\r\n"},
        Message{"hex_ffff", Stream::out, "at %04x\n", nullptr, nullptr, 0xFFFF, "at ffff\r\n"},
        Message{"a_third_string_is_text", Stream::out, "%s%s%s", "a", "b", 0, "ab%s"},
        Message{"no_other_directive", Stream::out, "%d %x %0 %04 %", "s", nullptr, 7, "%d %x %0 %04 %"},
        Message{"line_feeds", Stream::out, "one\n\ntwo\n", nullptr, nullptr, 0, "one\r\n\r\ntwo\r\n"},
        Message{"longer_than_the_buffer", Stream::err, "Cannot open %s for read.\n", long_name.c_str(), nullptr,
                0, "Cannot open " + long_name + " for read.\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
