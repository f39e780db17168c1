// The DOS build's memory primitives (platform/dos/memory.cc), compiled for
// the host under dos_ names, against the C library's: every length from 0
// to 40 at every alignment within 8 bytes, memmove over both overlaps. Each
// call works inside a larger buffer, and the whole buffer is compared, so a
// byte written outside the range shows too. A plain program, so that a
// cross compiler without GoogleTest can build it as well.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

extern "C" {
void* dos_memcpy(void* to, const void* from, std::size_t n);
void* dos_memmove(void* to, const void* from, std::size_t n);
void* dos_memset(void* to, int value, std::size_t n);
int dos_memcmp(const void* a, const void* b, std::size_t n);
void* dos_memchr(const void* s, int value, std::size_t n);
}

namespace {

constexpr int max_length = 40;
constexpr int alignments = 8;
constexpr int size = 128;
int failures = 0;

void check(bool ok, const char* what, int n, int a, int b) {
  if (ok) return;
  if (++failures <= 20) std::printf("%s: wrong for length %d at alignments %d, %d\n", what, n, a, b);
}

// Bytes that differ from each neighbour and cover both halves of 0-255.
void fill(unsigned char* buffer, int seed) {
  for (int i = 0; i < size; ++i) buffer[i] = static_cast<unsigned char>(i * 37 + seed);
}

int sign(int v) { return (v > 0) - (v < 0); }

void copies() {
  unsigned char from[size], got[size], want[size];
  fill(from, 11);
  for (int n = 0; n <= max_length; ++n)
    for (int a = 0; a < alignments; ++a)
      for (int b = 0; b < alignments; ++b) {
        fill(got, 200);
        fill(want, 200);
        void* r = dos_memcpy(got + 16 + a, from + 16 + b, n);
        std::memcpy(want + 16 + a, from + 16 + b, n);
        check(r == got + 16 + a && std::memcmp(got, want, size) == 0, "memcpy", n, a, b);
      }
}

// Destination before, on and after the source, by up to 15 bytes: both
// overlaps at every distance, and ranges that do not overlap.
void moves() {
  unsigned char got[size], want[size];
  for (int n = 0; n <= max_length; ++n)
    for (int to = 0; to < 16; ++to)
      for (int from = 0; from < 16; ++from) {
        fill(got, 5);
        fill(want, 5);
        void* r = dos_memmove(got + 32 + to, got + 32 + from, n);
        std::memmove(want + 32 + to, want + 32 + from, n);
        check(r == got + 32 + to && std::memcmp(got, want, size) == 0, "memmove", n, to, from);
      }
}

void sets() {
  unsigned char got[size], want[size];
  for (const int value : {0, 0x5A, 0xFF, 0x1A5, -1})
    for (int n = 0; n <= max_length; ++n)
      for (int a = 0; a < alignments; ++a) {
        fill(got, 3);
        fill(want, 3);
        void* r = dos_memset(got + 16 + a, value, n);
        std::memset(want + 16 + a, value, n);
        check(r == got + 16 + a && std::memcmp(got, want, size) == 0, "memset", n, a, value);
      }
}

// Equal ranges, then one byte changed at each place, up and down, with
// bytes above 7Fh so that a signed comparison shows.
void compares() {
  unsigned char x[size], y[size];
  for (int n = 0; n <= max_length; ++n)
    for (int a = 0; a < alignments; ++a)
      for (int b = 0; b < alignments; ++b)
        for (int at = -1; at < n; ++at)
          for (const int change : {1, -1, 0x80}) {
            fill(x, 90);
            std::memcpy(y + 16 + b, x + 16 + a, max_length);
            if (at >= 0) y[16 + b + at] = static_cast<unsigned char>(y[16 + b + at] + change);
            const int got = dos_memcmp(x + 16 + a, y + 16 + b, n);
            const int want = std::memcmp(x + 16 + a, y + 16 + b, n);
            check(sign(got) == sign(want), "memcmp", n, a, b);
            if (at < 0) break;
          }
}

// The value at each place, twice (the first must be found), or nowhere;
// the value given with bits above its low byte, which are ignored.
void searches() {
  unsigned char s[size];
  for (int n = 0; n <= max_length; ++n)
    for (int a = 0; a < alignments; ++a)
      for (int at = -1; at < n; ++at)
        for (const int value : {0x60, 0x160, 0}) {
          for (int i = 0; i < size; ++i) s[i] = 0x90;
          unsigned char* start = s + 16 + a;
          start[n] = static_cast<unsigned char>(value);  // just past the end: never found
          start[-1] = static_cast<unsigned char>(value);
          if (at >= 0) start[at] = start[n - 1] = static_cast<unsigned char>(value);
          check(dos_memchr(start, value, n) == std::memchr(start, value, n), "memchr", n, a, at);
        }
}

}  // namespace

int main() {
  copies();
  moves();
  sets();
  compares();
  searches();
  if (failures != 0) std::printf("%d calls gave the wrong result\n", failures);
  return failures == 0 ? 0 : 1;
}
