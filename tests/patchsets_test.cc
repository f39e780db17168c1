// The patch tables read back as the numbers, instructions and texts they
// stand for, so that a slip in a hex byte fails here.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "patchsets/patchsets.h"
#include "patchsets/pool.h"
#include "run/jobs.h"

namespace {

// One entry's three strings, read back out of its set's pool.
struct EntryStrings {
  std::string label, pattern, replacement;
};

std::string chars(const u8* bytes, u16 n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

std::vector<EntryStrings> strings_of(const PatchSet& set) {
  std::vector<EntryStrings> out;
  for (u16 i = 0; i < set.count; ++i) {
    const PatchEntry& e = set.entries[i];
    out.push_back({label_of(set, e), chars(pattern_of(set, e), e.n), chars(replacement_of(set, e), e.n)});
  }
  return out;
}

EntryStrings find(const PatchSet& set, const std::string& label) {
  for (const EntryStrings& r : strings_of(set))
    if (r.label == label) return r;
  ADD_FAILURE() << "no entry " << label;
  return {};
}

std::vector<unsigned> words(const std::string& s) {
  std::vector<unsigned> out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<u8>(s[i]) | static_cast<u8>(s[i + 1]) << 8);
  return out;
}

std::string hex2(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", v);
  return s;
}

// Enough of the 8086 instruction set to read the code fragments back.
std::string disassemble(const std::string& s) {
  const u8* b = reinterpret_cast<const u8*>(s.data());
  const std::size_t n = s.size();
  std::string out;
  for (std::size_t i = 0; i < n;) {
    if (!out.empty()) out += "; ";
    const unsigned imm16 = i + 2 < n ? b[i + 1] | b[i + 2] << 8 : 0;
    switch (b[i]) {
      case 0xCD: out += "INT " + hex2(b[i + 1]); i += 2; continue;
      case 0xAA: out += "STOSB"; i += 1; continue;
      case 0x52: out += "PUSH DX"; i += 1; continue;
      case 0x5A: out += "POP DX"; i += 1; continue;
      case 0xC3: out += "RET"; i += 1; continue;
      case 0x3C: out += "CMP AL," + hex2(b[i + 1]); i += 2; continue;
      case 0xB8: out += "MOV AX," + std::to_string(imm16); i += 3; continue;
      case 0xBA: out += "MOV DX," + std::to_string(imm16); i += 3; continue;
    }
    const unsigned op = b[i] << 8 | b[i + 1];
    const unsigned imm_after_two = i + 3 < n ? b[i + 2] | b[i + 3] << 8 : 0;
    switch (op) {
      case 0x03C0: out += "ADD AX,AX"; i += 2; continue;
      case 0x03F0: out += "ADD SI,AX"; i += 2; continue;
      case 0xF7E2: out += "MUL DX"; i += 2; continue;
      case 0x81E9: out += "SUB CX," + std::to_string(imm_after_two); i += 4; continue;
      case 0x83E9: out += "SUB CX," + std::to_string(b[i + 2]); i += 3; continue;
    }
    return out + "?";
  }
  return out;
}

std::string code(const EntryStrings& r, bool replacement) { return disassemble(replacement ? r.replacement : r.pattern); }

std::vector<unsigned> data(const EntryStrings& r, bool replacement) { return words(replacement ? r.replacement : r.pattern); }

constexpr bool ega = false, derived = true;

// What each derived driver holds in place of the EGA driver's numbers and
// code, written as the numbers and instructions they stand for.
using Words = std::vector<unsigned>;
struct WordsRow {
  const char* label;
  Words ega, vga, vesa;
};
const WordsRow resolution_words[] = {
    {"resolution A", {0xA000, 640, 350, 80}, {0xA000, 640, 480, 80}, {0xA000, 800, 600, 100}},
    {"resolution B", {240, 175, 640, 350}, {240, 240, 640, 480}, {240, 240, 800, 600}},
    {"resolution B PE", {245, 170, 640, 350}, {245, 245, 640, 480}, {245, 245, 800, 600}},
    {"plane size A", {28000}, {38400}, {60000}},
    {"plane size B", {28160}, {38560}, {60200}},
};

struct CodeRow {
  const char* label;
  const char *ega, *vga, *vesa;  // vga is null where the VGA set leaves it
};
const CodeRow code_fragments[] = {
    {"mode set", "INT 10h; STOSB; MOV AX,16; INT 10h; MOV AX,3840; INT 10h; CMP AL,10h",
     "INT 10h; STOSB; MOV AX,18; INT 10h; MOV AX,3840; INT 10h; CMP AL,12h",
     "INT 10h; STOSB; MOV AX,106; INT 10h; MOV AX,3840; INT 10h; CMP AL,6Ah"},
    {"resolution C", "SUB CX,350", "SUB CX,480", "SUB CX,600"},
    {"x resolution A", "MOV AX,71", nullptr, "MOV AX,91"},
    {"x resolution B", "MOV AX,75", nullptr, "MOV AX,95"},
    {"x resolution C", "SUB CX,80", nullptr, "SUB CX,100"},
    {"concat", "ADD AX,AX; ADD AX,AX; ADD AX,AX; ADD AX,AX; ADD SI,AX", nullptr,
     "PUSH DX; MOV DX,100; MUL DX; POP DX; ADD SI,AX; RET"},
};

// A text as the environment reads it: up to its terminating zero.
std::string shown(const std::string& text) { return text.substr(0, text.find('\0')); }

// Filler after a text's zero: underscores only, so none of it is read.
bool only_filler_after_zero(const std::string& text) {
  const std::size_t zero = text.find('\0');
  return zero == std::string::npos || text.find_first_not_of('_', zero + 1) == std::string::npos;
}

TEST(DriverSetsTest, BothSetsSearchForTheSameEgaBytes) {
  for (const EntryStrings& v : strings_of(vga_driver_set)) EXPECT_EQ(v.pattern, find(vesa_driver_set, v.label).pattern) << v.label;
}

TEST(DriverSetsTest, ResolutionWords) {
  for (const WordsRow& r : resolution_words) {
    EXPECT_EQ(data(find(vga_driver_set, r.label), ega), r.ega) << r.label;
    EXPECT_EQ(data(find(vga_driver_set, r.label), derived), r.vga) << r.label;
    EXPECT_EQ(data(find(vesa_driver_set, r.label), derived), r.vesa) << r.label;
  }
}

TEST(DriverSetsTest, CodeFragments) {
  for (const CodeRow& r : code_fragments) {
    EXPECT_EQ(code(find(vesa_driver_set, r.label), ega), r.ega) << r.label;
    EXPECT_EQ(code(find(vesa_driver_set, r.label), derived), r.vesa) << r.label;
    if (r.vga != nullptr) {
      EXPECT_EQ(code(find(vga_driver_set, r.label), derived), r.vga) << r.label;
    }
  }
}

TEST(DriverSetsTest, TitlesAsTheEnvironmentShowsThem) {
  const EntryStrings vga = find(vga_driver_set, "driver title");
  const EntryStrings vesa = find(vesa_driver_set, "driver title");
  EXPECT_EQ(shown(vga.pattern), "EGA (more than 64K)");
  EXPECT_EQ(shown(vga.replacement), "VGA 640x480");
  EXPECT_EQ(shown(vesa.replacement), "VESA 800x600");
  EXPECT_TRUE(only_filler_after_zero(vga.replacement));
  EXPECT_TRUE(only_filler_after_zero(vesa.replacement));
}

// Each entry of a driver set is read back, decoded, by one of the tests
// above, so a new entry cannot go unchecked.
TEST(DriverSetsTest, EveryEntryIsDecodedAbove) {
  for (const bool vga : {true, false}) {
    std::multiset<std::string> decoded = {"driver title"};
    for (const WordsRow& r : resolution_words) decoded.insert(r.label);
    for (const CodeRow& r : code_fragments)
      if (!vga || r.vga != nullptr) decoded.insert(r.label);
    std::multiset<std::string> labels;
    for (const EntryStrings& e : strings_of(vga ? vga_driver_set : vesa_driver_set)) labels.insert(e.label);
    EXPECT_EQ(labels, decoded) << (vga ? "VGA" : "VESA");
  }
}

// The setup program offers the files the run makes, under the titles the
// drivers show, in place of the two EGA high-resolution drivers.
TEST(SetupSetTest, OffersTheNewDriversInPlaceOfTwoEgaOnes) {
  struct Row {
    const char* label;
    std::string ega, offered;
  };
  const std::string vga_title = shown(find(vga_driver_set, "driver title").replacement);
  const std::string vesa_title = shown(find(vesa_driver_set, "driver title").replacement);
  const Row rows[] = {
      {"driver name", "EGAHIRES.DRV", "VGAHIRES.DRV"},
      {"driver name", "EGAHIRES.EXE", "VGAHIRES.EXE"},
      {"driver desc", find(vga_driver_set, "driver title").pattern, vga_title},
      {"driver name", "EGAHIBW.DRV", "VESA800.DRV"},
      {"driver name", "EGAHIBW.EXE", "VESA800.EXE"},
      {"driver desc", "EGA with Enhanced Color Display (", vesa_title},
  };
  const std::vector<EntryStrings> got = strings_of(setup_set);
  ASSERT_EQ(got.size(), std::size(rows));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, rows[i].label) << i;
    EXPECT_EQ(got[i].pattern, rows[i].ega) << i;
    EXPECT_EQ(shown(got[i].replacement), rows[i].offered) << i;
    EXPECT_TRUE(only_filler_after_zero(got[i].replacement)) << i;
  }
}

// The names offered are those the two driver jobs write, for either input.
TEST(SetupSetTest, OfferedNamesAreTheDriverJobsOutputs) {
  std::set<std::string> written;
  for (const ConversionJob* job : {&vga_driver_job, &vesa_driver_job})
    for (const char* extension : {"DRV", "EXE"}) {
      std::string name = job->output.name;
      name.replace(name.find("%s"), 2, extension);
      written.insert(name);
    }
  std::set<std::string> offered;
  for (const EntryStrings& e : strings_of(setup_set))
    if (e.label == "driver name") offered.insert(e.replacement);
  EXPECT_EQ(offered, written);
}

// A string that stands inside a longer one, a label that ends another
// label, and zero bytes: the pool keeps each once and every entry still
// reads back as its row states it.
namespace small {
constexpr auto abcdef = text("ABCDEF");
constexpr auto cde = text("CDE");
constexpr auto xyz = text("XYZ");
constexpr auto zeros = hex("00 00 00");
constexpr auto lower = text("abcdef");
constexpr PatchRow rows[] = {
    entry("first",  cde,    xyz),
    entry("second", abcdef, lower),
    entry("st",     zeros,  cde),
};
constexpr PatchRows tables[] = {rows_of(rows)};
constexpr auto pool = make_pool<pool_size(tables)>(tables);
constexpr auto entries = entries_in(pool, rows);
}  // namespace small

TEST(PoolTest, EachStringStoredOnceAndEveryEntryReadsBack) {
  // "second\0", "first\0", "ABCDEF", "abcdef", "XYZ" and the zeros.
  EXPECT_EQ(sizeof small::pool.at, 7u + 6 + 6 + 6 + 3 + 3);
  const PatchSet set = patch_set(small::pool, small::entries);
  const std::vector<EntryStrings> got = strings_of(set);
  ASSERT_EQ(got.size(), 3u);
  const EntryStrings expected[] = {{"first", "CDE", "XYZ"}, {"second", "ABCDEF", "abcdef"}, {"st", std::string(3, '\0'), "CDE"}};
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, expected[i].label);
    EXPECT_EQ(got[i].pattern, expected[i].pattern);
    EXPECT_EQ(got[i].replacement, expected[i].replacement);
  }
}

}  // namespace
