#include "replace/own_names.h"

namespace replace {

namespace {
char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

void own_name(const char* output, u16 number, char (&name)[own_name_capacity]) {
  u16 used = 0;
  const char* p = output;
  for (; *p != '\0' && *p != '.' && used < 8; ++p) name[used++] = capital(*p);
  while (*p != '\0' && *p != '.') ++p;
  name[used++] = '.';
  name[used++] = '~';
  name[used++] = *p == '.' && p[1] != '\0' ? capital(p[1]) : '~';
  name[used++] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[number % own_name_count];
  name[used] = '\0';
}

}  // namespace replace
