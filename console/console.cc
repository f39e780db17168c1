#include "console/console.h"

namespace console {
namespace {

bool lost = false;

// The message being said, held in plain globals that the code reaches at
// fixed addresses: its stream and what fills its "%s" and "%04x".
platform::Stream stream;
const char* strings[2];
u16 number;

// The message collects here and goes to its stream in as few writes as
// possible; one longer than the buffer goes out in pieces, in order.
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

void say_message(const char* format) {
  u8 strings_used = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && strings_used < 2) {
      for (const char* s = strings[strings_used++]; s != nullptr && *s != '\0'; ++s) put(*s);
      p += 1;
      continue;
    }
    if (p[0] == '%' && p[1] == '0' && p[2] == '4' && p[3] == 'x') {
      u16 rest = number;
      for (u8 i = 0; i < 4; ++i, rest = static_cast<u16>(rest << 4)) {
        const u8 digit = static_cast<u8>(rest >> 12);
        put(static_cast<char>(digit < 10 ? '0' + digit : 'a' - 10 + digit));
      }
      p += 3;
      continue;
    }
    if (*p == '\n') put('\r');
    put(*p);
  }
  flush();
}

}  // namespace

void say(platform::Stream to, const char* format, const char* first, const char* second, u16 n) {
  stream = to;
  strings[0] = first;
  strings[1] = second;
  number = n;
  say_message(format);
}

// Out of line: inlined, each caller would store the message globals itself.
__attribute__((noinline)) void out(const char* format, const char* first, const char* second, u16 number) {
  say(platform::Stream::out, format, first, second, number);
}

void err(const char* format, const char* first, const char* second) {
  say(platform::Stream::err, format, first, second, 0);
}

bool output_lost() { return lost; }

void reset() { lost = false; }

}  // namespace console
