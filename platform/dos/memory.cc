// The memory primitives that the compiler and the core may call, which a C
// library would otherwise supply. String instructions keep them small and,
// on a 386, quick: one instruction a byte.
using size_t = decltype(sizeof 0);

extern "C" {

void* memcpy(void* to, const void* from, size_t n) {
  void* d = to;
  asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, size_t n) {
  if (to <= from) return memcpy(to, from, n);
  void* d = static_cast<char*>(to) + n - 1;
  const void* s = static_cast<const char*>(from) + n - 1;
  asm volatile("std; rep movsb; cld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return to;
}

// Four bytes a store, then the rest one at a time.
void* memset(void* to, int value, size_t n) {
  void* d = to;
  const unsigned long fill = 0x01010101ul * static_cast<unsigned char>(value);
  size_t words = n / 4, rest = n % 4;
  asm volatile("rep stosl" : "+D"(d), "+c"(words) : "a"(fill) : "memory");
  asm volatile("rep stosb" : "+D"(d), "+c"(rest) : "a"(fill) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (; n != 0; --n, ++x, ++y)
    if (*x != *y) return *x - *y;
  return 0;
}

// REPNE SCASB stops one past the first equal byte, with ZF set.
void* memchr(const void* s, int value, size_t n) {
  if (n == 0) return nullptr;
  const unsigned char* p = static_cast<const unsigned char*>(s);
  bool found;
  asm volatile("repne scasb" : "+D"(p), "+c"(n), "=@ccz"(found) : "a"(value) : "memory");
  return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}

}  // extern "C"
