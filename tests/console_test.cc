// The console formatter: "%s" twice at most, "%04x" in lower-case hex, line
// feeds as CR LF, every other character as written, and a message longer
// than the buffer whole and in order.
#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "tests/fake_platform.h"

namespace {

struct Case {
  const char* format;
  const char* first;
  const char* second;
  u16 number;
  std::string expected;
};

TEST(ConsoleTest, FormatsAsDocumented) {
  const Case cases[] = {
      {"%s and %s\n", "one", "two", 0, "one and two\r\n"},
      {"%s%s%s", "a", "b", 0, "ab%s"},                    // a third "%s" is text
      {"[%s][%s]", nullptr, "b", 0, "[][b]"},              // a missing string is empty
      {"at %04x.", nullptr, nullptr, 0x01a2, "at 01a2."},
      {"%04x%04x", nullptr, nullptr, 0xBEEF, "beefbeef"},
      {"%d %x %0 %04 %", "s", nullptr, 7, "%d %x %0 %04 %"},  // no other directive
      {"\n\n", nullptr, nullptr, 0, "\r\n\r\n"},
      {"", "s", "t", 1, ""},
  };
  for (const Case& c : cases) {
    fake::reset();
    console::out(c.format, c.first, c.second, c.number);
    EXPECT_EQ(fake::out, c.expected) << c.format;
    EXPECT_EQ(fake::err, "");
  }
}

TEST(ConsoleTest, ErrorsGoToStandardErrorWithNoNumber) {
  fake::reset();
  console::err("%s is %s: %04x\n", "x", "y");
  EXPECT_EQ(fake::err, "x is y: 0000\r\n");
  EXPECT_EQ(fake::out, "");
}

// Longer than any buffer a message could fit in, with a line feed across
// each likely boundary.
TEST(ConsoleTest, LongMessageArrivesWholeAndInOrder) {
  fake::reset();
  std::string format, expected;
  for (int i = 0; i < 400; ++i) {
    const char c = i % 53 == 0 ? '\n' : static_cast<char>('a' + i % 26);
    format += c;
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  const std::string name(300, 'N');
  console::out((format + "%s").c_str(), name.c_str());
  EXPECT_EQ(fake::out, expected + name);
}

}  // namespace
