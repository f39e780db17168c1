// The memory primitives that the compiler and the core may call, which a C
// library would otherwise supply. With bulk memory, a copy and a fill are
// one instruction each (memory.copy, memory.fill), which also moves
// overlapping bytes correctly; memcmp and memchr are loops. Built with
// -fno-builtin, so that no loop becomes a call to itself. The DOS file is
// x86 string instructions and cannot serve.
using size_t = decltype(sizeof 0);

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  __builtin_memmove(to, from, n);
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  __builtin_memmove(to, from, n);
  return to;
}

void* memset(void* to, int value, size_t n) {
  __builtin_memset(to, value, n);
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (; n != 0; --n, ++x, ++y)
    if (*x != *y) return *x - *y;
  return 0;
}

void* memchr(const void* s, int value, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(s);
  const unsigned char c = static_cast<unsigned char>(value);
  for (; n != 0; --n, ++p)
    if (*p == c) return const_cast<unsigned char*>(p);
  return nullptr;
}

}  // extern "C"
