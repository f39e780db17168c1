#include "common/console.h"

namespace console {
namespace {

bool lost = false;

// Collects one message and hands it to the stream in as few writes as
// possible; a message longer than the buffer goes out in pieces, in order.
struct Line {
  explicit Line(platform::Stream to) : stream(to) {}

  platform::Stream stream;
  char text[160];
  u16 used = 0;

  void put(char c) {
    if (used == sizeof text) flush();
    text[used++] = c;
  }
  void flush() {
    if (used != 0 && !platform::write_console(stream, text, used) &&
        stream == platform::Stream::out)
      lost = true;
    used = 0;
  }
};

void put_hex4(Line& line, u16 number) {
  static constexpr char digits[] = "0123456789abcdef";
  for (int shift = 12; shift >= 0; shift -= 4) line.put(digits[(number >> shift) & 0xF]);
}

bool starts_with(const char* text, const char* prefix) {
  while (*prefix != '\0')
    if (*text++ != *prefix++) return false;
  return true;
}

}  // namespace

void say(platform::Stream stream, const char* format, const char* first,
         const char* second, u16 number) {
  Line line(stream);
  const char* strings[] = {first, second};
  int next_string = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (starts_with(p, "%s") && next_string < 2) {
      const char* s = strings[next_string++];
      while (s != nullptr && *s != '\0') line.put(*s++);
      p += 1;
    } else if (starts_with(p, "%04x")) {
      put_hex4(line, number);
      p += 3;
    } else if (*p == '\n') {
      line.put('\r');
      line.put('\n');
    } else {
      line.put(*p);
    }
  }
  line.flush();
}

bool output_lost() { return lost; }

void reset() { lost = false; }

}  // namespace console
