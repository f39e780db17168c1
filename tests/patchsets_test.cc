// The patch tables read back as the numbers, instructions and texts they
// stand for, so that a slip in a hex byte fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patchsets/patchsets.h"

namespace {

const PatchEntry& find(const PatchSet& set, const std::string& label, int nth = 0) {
  for (u16 i = 0; i < set.count; ++i)
    if (set.entries[i].label == label && nth-- == 0) return set.entries[i];
  ADD_FAILURE() << "no entry " << label;
  static const PatchEntry none{"", nullptr, nullptr, 0};
  return none;
}

std::vector<unsigned> words(const u8* bytes, u16 n) {
  std::vector<unsigned> out;
  for (u16 i = 0; i + 1 < n; i += 2) out.push_back(bytes[i] | bytes[i + 1] << 8);
  return out;
}

std::string chars(const u8* bytes, u16 n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

std::string hex2(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", v);
  return s;
}

// Enough of the 8086 instruction set to read the code fragments back.
std::string disassemble(const u8* b, u16 n) {
  std::string out;
  for (u16 i = 0; i < n;) {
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

std::string code(const PatchEntry& e, bool replacement) {
  return disassemble(replacement ? e.replacement : e.pattern, e.n);
}

std::vector<unsigned> data(const PatchEntry& e, bool replacement) {
  return words(replacement ? e.replacement : e.pattern, e.n);
}

constexpr bool ega = false, derived = true;

TEST(DriverSetsTest, LabelsInOrder) {
  auto labels = [](const PatchSet& set) {
    std::vector<std::string> out;
    for (u16 i = 0; i < set.count; ++i) out.push_back(set.entries[i].label);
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
  for (u16 i = 0; i < vga_driver_set.count; ++i) {
    const PatchEntry& v = vga_driver_set.entries[i];
    const PatchEntry& w = find(vesa_driver_set, v.label);
    EXPECT_EQ(chars(v.pattern, v.n), chars(w.pattern, w.n)) << v.label;
  }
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
  const PatchEntry& vga = find(vga_driver_set, "driver title");
  const PatchEntry& vesa = find(vesa_driver_set, "driver title");
  EXPECT_EQ(chars(vga.pattern, vga.n), "EGA (more than 64K)");
  EXPECT_EQ(chars(vga.replacement, vga.n), std::string("VGA 640x480") + '\0' + "_______");
  EXPECT_EQ(chars(vesa.replacement, vesa.n), std::string("VESA 800x600") + '\0' + "______");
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
  ASSERT_EQ(setup_set.count, 6);
  for (u16 i = 0; i < setup_set.count; ++i) {
    const PatchEntry& e = setup_set.entries[i];
    EXPECT_EQ(chars(e.pattern, e.n), expected[i].first);
    EXPECT_EQ(chars(e.replacement, e.n), expected[i].second);
  }
}

}  // namespace
