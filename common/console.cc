#include "common/console.h"

namespace console {
namespace {

bool lost = false;

// One message at a time collects here and goes to its stream in as few
// writes as possible; a message longer than the buffer goes out in pieces,
// in order. Held as plain globals, the buffer is reached at a fixed address.
platform::Stream stream;
char text[160];
u16 used = 0;

void flush() {
  if (used != 0 && !platform::write_console(stream, text, used) && stream == platform::Stream::out)
    lost = true;
  used = 0;
}

void put(char c) {
  if (used == sizeof text) flush();
  text[used++] = c;
}

}  // namespace

void say(platform::Stream to, const char* format, const char* first, const char* second, u16 number) {
  stream = to;
  u8 strings_used = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && strings_used < 2) {
      for (const char* s = strings_used++ == 0 ? first : second; s != nullptr && *s != '\0'; ++s) put(*s);
      p += 1;
    } else if (p[0] == '%' && p[1] == '0' && p[2] == '4' && p[3] == 'x') {
      for (u8 shift = 16; shift != 0;) {
        shift -= 4;
        const u8 digit = (number >> shift) & 0xF;
        put(static_cast<char>(digit < 10 ? '0' + digit : 'a' - 10 + digit));
      }
      p += 3;
    } else if (*p == '\n') {
      put('\r');
      put('\n');
    } else {
      put(*p);
    }
  }
  flush();
}

void out(const char* format, const char* first, const char* second, u16 number) {
  say(platform::Stream::out, format, first, second, number);
}

void err(const char* format, const char* first, const char* second) {
  say(platform::Stream::err, format, first, second, 0);
}

bool output_lost() { return lost; }

void reset() { lost = false; }

}  // namespace console
