// The patch tables read back as the numbers, instructions and texts they
// stand for, so that a slip in a hex byte fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patchsets/patchsets.h"
#include "patchsets/pool.h"

namespace {

// One entry read back out of its set's pool.
struct Rule {
  std::string label, pattern, replacement;
};

std::string chars(const u8* bytes, u16 n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

std::vector<Rule> rules(const PatchSet& set) {
  std::vector<Rule> out;
  for (u16 i = 0; i < set.count; ++i) {
    const PatchEntry& e = set.entries[i];
    out.push_back({label_of(set, e), chars(pattern_of(set, e), e.n), chars(replacement_of(set, e), e.n)});
  }
  return out;
}

Rule find(const PatchSet& set, const std::string& label) {
  for (const Rule& r : rules(set))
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

std::string code(const Rule& r, bool replacement) { return disassemble(replacement ? r.replacement : r.pattern); }

std::vector<unsigned> data(const Rule& r, bool replacement) { return words(replacement ? r.replacement : r.pattern); }

constexpr bool ega = false, derived = true;

TEST(DriverSetsTest, LabelsInOrder) {
  auto labels = [](const PatchSet& set) {
    std::vector<std::string> out;
    for (const Rule& r : rules(set)) out.push_back(r.label);
    return out;
  };
  EXPECT_EQ(labels(vga_driver_set),
            (std::vector<std::string>{"mode set", "resolution A", "resolution B", "resolution B PE",
                                      "resolution C", "plane size A", "plane size B", "driver title"}));
  EXPECT_EQ(labels(vesa_driver_set),
            (std::vector<std::string>{"mode set", "resolution A", "resolution B", "resolution B PE",
                                      "resolution C", "x resolution A", "x resolution B", "x resolution C",
                                      "concat", "plane size A", "plane size B", "driver title"}));
  EXPECT_EQ(labels(setup_set), (std::vector<std::string>{"driver name", "driver name", "driver desc",
                                                          "driver name", "driver name", "driver desc"}));
}

TEST(DriverSetsTest, BothSetsSearchForTheSameEgaBytes) {
  for (const Rule& v : rules(vga_driver_set)) EXPECT_EQ(v.pattern, find(vesa_driver_set, v.label).pattern) << v.label;
}

TEST(DriverSetsTest, ModeSetSelectsTheNewMode) {
  const std::string ega_code = "INT 10h; STOSB; MOV AX,16; INT 10h; MOV AX,3840; INT 10h; CMP AL,10h";
  EXPECT_EQ(code(find(vga_driver_set, "mode set"), ega), ega_code);
  EXPECT_EQ(code(find(vga_driver_set, "mode set"), derived),
            "INT 10h; STOSB; MOV AX,18; INT 10h; MOV AX,3840; INT 10h; CMP AL,12h");
  EXPECT_EQ(code(find(vesa_driver_set, "mode set"), derived),
            "INT 10h; STOSB; MOV AX,106; INT 10h; MOV AX,3840; INT 10h; CMP AL,6Ah");
}

TEST(DriverSetsTest, ResolutionWords) {
  using W = std::vector<unsigned>;
  struct Row {
    const char* label;
    W ega, vga, vesa;
  };
  const Row rows[] = {
      {"resolution A", {0xA000, 640, 350, 80}, {0xA000, 640, 480, 80}, {0xA000, 800, 600, 100}},
      {"resolution B", {240, 175, 640, 350}, {240, 240, 640, 480}, {240, 240, 800, 600}},
      {"resolution B PE", {245, 170, 640, 350}, {245, 245, 640, 480}, {245, 245, 800, 600}},
      {"plane size A", {28000}, {38400}, {60000}},
      {"plane size B", {28160}, {38560}, {60200}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(data(find(vga_driver_set, r.label), ega), r.ega) << r.label;
    EXPECT_EQ(data(find(vga_driver_set, r.label), derived), r.vga) << r.label;
    EXPECT_EQ(data(find(vesa_driver_set, r.label), derived), r.vesa) << r.label;
  }
}

TEST(DriverSetsTest, CodeFragments) {
  struct Row {
    const char* label;
    const char *ega, *vga, *vesa;  // vga is null where the VGA set leaves it
  };
  const Row rows[] = {
      {"resolution C", "SUB CX,350", "SUB CX,480", "SUB CX,600"},
      {"x resolution A", "MOV AX,71", nullptr, "MOV AX,91"},
      {"x resolution B", "MOV AX,75", nullptr, "MOV AX,95"},
      {"x resolution C", "SUB CX,80", nullptr, "SUB CX,100"},
      {"concat", "ADD AX,AX; ADD AX,AX; ADD AX,AX; ADD AX,AX; ADD SI,AX", nullptr,
       "PUSH DX; MOV DX,100; MUL DX; POP DX; ADD SI,AX; RET"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(code(find(vesa_driver_set, r.label), ega), r.ega) << r.label;
    EXPECT_EQ(code(find(vesa_driver_set, r.label), derived), r.vesa) << r.label;
    if (r.vga != nullptr) {
      EXPECT_EQ(code(find(vga_driver_set, r.label), derived), r.vga) << r.label;
    }
  }
}

TEST(DriverSetsTest, Titles) {
  const Rule vga = find(vga_driver_set, "driver title");
  const Rule vesa = find(vesa_driver_set, "driver title");
  EXPECT_EQ(vga.pattern, "EGA (more than 64K)");
  EXPECT_EQ(vga.replacement, std::string("VGA 640x480") + '\0' + "_______");
  EXPECT_EQ(vesa.replacement, std::string("VESA 800x600") + '\0' + "______");
}

TEST(SetupSetTest, NamesAndDescriptions) {
  const std::pair<std::string, std::string> expected[] = {
      {"EGAHIRES.DRV", "VGAHIRES.DRV"},
      {"EGAHIRES.EXE", "VGAHIRES.EXE"},
      {"EGA (more than 64K)", std::string("VGA 640x480") + '\0' + std::string(7, '_')},
      {"EGAHIBW.DRV", "VESA800.DRV"},
      {"EGAHIBW.EXE", "VESA800.EXE"},
      {"EGA with Enhanced Color Display (", std::string("VESA 800x600") + '\0' + std::string(20, '_')},
  };
  const std::vector<Rule> got = rules(setup_set);
  ASSERT_EQ(got.size(), 6u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].pattern, expected[i].first);
    EXPECT_EQ(got[i].replacement, expected[i].second);
  }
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
  const std::vector<Rule> got = rules(set);
  ASSERT_EQ(got.size(), 3u);
  const Rule expected[] = {{"first", "CDE", "XYZ"}, {"second", "ABCDEF", "abcdef"}, {"st", std::string(3, '\0'), "CDE"}};
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].label, expected[i].label);
    EXPECT_EQ(got[i].pattern, expected[i].pattern);
    EXPECT_EQ(got[i].replacement, expected[i].replacement);
  }
}

}  // namespace
