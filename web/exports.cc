// The module's exports beside hiresgen_main: what the page asks of it.
// Where the page lays the directory before a run, the lookup it shows a
// selection with, and the names the run reads, so that the page says what
// the run will do in the run's own terms; and two helpers for the zip.
#include "patch/image.h"
#include "platform/web/directory.h"
#include "run/jobs.h"

namespace {

bool equal(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// The conversion's input that name is, or null for a companion file.
const FileName* conversion_input(const char* name, bool& second) {
  for (const ConversionJob* job : conversion_jobs)
    for (int i = 0; i < 2; ++i)
      if (job->inputs[i].name != nullptr && equal(job->inputs[i].name, name)) {
        second = i == 1;
        return &job->inputs[i];
      }
  return nullptr;
}

}  // namespace

extern "C" {
__attribute__((export_name("names"))) char* hiresgen_names() { return web::names(); }
__attribute__((export_name("lay"))) char* hiresgen_lay(unsigned count, char* end) { return web::lay_listing(count, end); }

// The page's file number that the run opens under name, or -1.
__attribute__((export_name("find"))) int hiresgen_find(const char* name) {
  const web::Entry* e = web::find(name);
  return e == nullptr ? -1 : e->file;
}

// 1 if the page's file number file is listed under a spelling of name.
__attribute__((export_name("spells"))) int hiresgen_spells(int file, const char* name) {
  const char* listed = web::name_of(file);
  return listed != nullptr && web::same_name(listed, name) ? 1 : 0;
}

// The names the run reads, in the order it looks for them: the name it
// opens, the spelling its messages use, whether it is tried only when the
// name before it is missing, and the largest size the run takes (0: any).
__attribute__((export_name("inputs"))) int hiresgen_inputs() { return input_name_count; }
__attribute__((export_name("input_name"))) const char* hiresgen_input_name(int i) { return input_names[i]; }
__attribute__((export_name("input_shown"))) const char* hiresgen_input_shown(int i) {
  bool second = false;
  const FileName* f = conversion_input(input_names[i], second);
  return f != nullptr ? f->shown : input_names[i];
}
__attribute__((export_name("input_instead"))) int hiresgen_input_instead(int i) {
  bool second = false;
  return conversion_input(input_names[i], second) != nullptr && second ? 1 : 0;
}
__attribute__((export_name("input_limit"))) unsigned hiresgen_input_limit(int i) {
  bool second = false;
  return conversion_input(input_names[i], second) != nullptr ? image_capacity : 0;
}
}

// The CRC-32 that zip entries carry, of count bytes of the module's memory
// from at, continuing crc: the page keeps each output's as the run writes
// it, where its bytes already are. Eight tables take eight bytes a step;
// they are made on first use, so the module carries none of them.
using u32 = unsigned int;
static_assert(sizeof(u32) == 4, "a CRC-32 is 32 bits");

namespace {
u32 crc_tables[8][256];
bool crc_tables_made = false;

void make_crc_tables() {
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    crc_tables[0][n] = c;
  }
  for (u32 n = 0; n < 256; ++n)
    for (int t = 1; t < 8; ++t) crc_tables[t][n] = (crc_tables[t - 1][n] >> 8) ^ crc_tables[0][crc_tables[t - 1][n] & 0xff];
  crc_tables_made = true;
}
}  // namespace

extern "C" __attribute__((export_name("crc32"))) u32 hiresgen_crc32(u32 crc, const u8* at, unsigned count) {
  if (!crc_tables_made) make_crc_tables();
  const auto& t = crc_tables;
  u32 c = ~crc;
  for (; count >= 8; count -= 8, at += 8) {
    const u32 a = c ^ (at[0] | at[1] << 8 | at[2] << 16 | static_cast<u32>(at[3]) << 24);
    c = t[7][a & 0xff] ^ t[6][(a >> 8) & 0xff] ^ t[5][(a >> 16) & 0xff] ^ t[4][a >> 24] ^ t[3][at[4]] ^ t[2][at[5]] ^
        t[1][at[6]] ^ t[0][at[7]];
  }
  for (; count != 0; --count, ++at) c = t[0][(c ^ *at) & 0xff] ^ (c >> 8);
  return ~c;
}

// 1 if count bytes from a are the bytes from b: the page finds that a write
// is the bytes of the read before it, unchanged, and keeps that input's
// bytes for the output in place of another copy. Eight bytes a step.
extern "C" __attribute__((export_name("same"))) int hiresgen_same(const u8* a, const u8* b, unsigned count) {
  using u64 = unsigned long long;
  for (; count >= 8; count -= 8, a += 8, b += 8) {
    u64 x;
    u64 y;
    __builtin_memcpy(&x, a, 8);
    __builtin_memcpy(&y, b, 8);
    if (x != y) return 0;
  }
  for (; count != 0; --count, ++a, ++b)
    if (*a != *b) return 0;
  return 1;
}
