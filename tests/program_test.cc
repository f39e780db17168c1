// The program itself, run in fresh directories: exit status, both streams
// byte for byte, and every file afterwards. The expected bytes are written
// out here, apart from the program's own tables.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/fixtures.h"
#include "tests/hex.h"

namespace {

using namespace fixtures;

const std::set<std::string> input_names = {"EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo"};
const std::set<std::string> derived = {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe"};
const std::set<std::string> copies = {"vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo"};

std::set<std::string> with(std::set<std::string> names, const std::set<std::string>& more) {
  names.insert(more.begin(), more.end());
  return names;
}

TEST(ProgramTest, AllInputsMakeEveryFile) {
  Scratch d;
  d.all_inputs();
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out);
  for (const char* name : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(d.file(name), grb) << name;
  for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(d.file(name), lgo) << name;
  EXPECT_EQ(d.listing(), with(with(input_names, derived), copies));
}

TEST(ProgramTest, ArgumentsAreIgnored) {
  Scratch d;
  d.all_inputs();
  const Result r = d.run({"--help", "-x", "nonexistent"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
}

// With no .DRV, or a directory under its name, the .EXE is the driver.
TEST(ProgramTest, ExeDriverWhenNoDrvOpens) {
  for (const bool directory : {false, true}) {
    Scratch d;
    d.all_inputs();
    if (directory) {
      d.directory("EGAHIRES.DRV");
    } else {
      d.remove("EGAHIRES.DRV");
    }
    d.input("EGAHIRES.EXE", driver.ega);
    const Result r = d.run();
    EXPECT_EQ(r.status, 0);
    std::string expected = full_out;
    for (const char* name : {"VGAHIRES", "VESA800"}) {
      const std::string from = std::string("Creating ") + name + ".DRV from EGAHIRES.DRV:";
      const std::string to = std::string("Creating ") + name + ".EXE from EGAHIRES.EXE:";
      expected.replace(expected.find(from), from.size(), to);
    }
    EXPECT_EQ(r.out, expected) << "directory: " << directory;
    EXPECT_EQ(d.file("VGAHIRES.EXE"), driver.vga);
    EXPECT_EQ(d.file("VESA800.EXE"), driver.vesa);
    EXPECT_EQ(d.listing().count("VGAHIRES.DRV") + d.listing().count("VESA800.DRV"), 0u);
  }
}

TEST(ProgramTest, DrvIsUsedWhenBothArePresent) {
  Scratch d;
  d.all_inputs();
  d.input("EGAHIRES.EXE", hex("60 6D"));
  const Result r = d.run();
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.listing().count("VGAHIRES.EXE"), 0u);
}

TEST(ProgramTest, EmptyInputsMakeEmptyOutputs) {
  Scratch d;
  for (const std::string& name : input_names) d.input(name, "");
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nCreating VESA800.DRV from EGAHIRES.DRV:\r\n"
            "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
  for (const std::string& name : with(derived, copies)) EXPECT_EQ(d.file(name), "") << name;
}

TEST(ProgramTest, ExistingOutputsAreOverwrittenToTheInputsLength) {
  Scratch d;
  d.all_inputs();
  for (const std::string& name : with(derived, copies)) d.put(name, std::string(50000, 'z'));
  EXPECT_EQ(d.run().status, 0);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out);
  EXPECT_EQ(d.file("vgahires.grb"), grb);
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
}

TEST(ProgramTest, InputOfExactlyTheImageSize) {
  Scratch d;
  d.all_inputs();
  std::string big(40000, '\x90');
  big.replace(40000 - 2, 2, hex("60 6D"));
  d.input("EGAHIRES.DRV", big);
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 73), "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 9c3e\r\n");
  EXPECT_EQ(d.file("VGAHIRES.DRV").size(), 40000u);
  EXPECT_EQ(d.file("VGAHIRES.DRV").substr(40000 - 2), hex("00 96"));
}

// Names are matched as DOS matches them, whatever case the directory uses.
TEST(ProgramTest, NamesMatchWithoutRegardToCase) {
  Scratch d;
  d.input("egahires.drv", driver.ega);
  d.input("SETUP.EXE", setup.in);
  d.input("EGAHIRES.GRB", grb);
  d.input("Egahires.Lgo", lgo);
  d.put("VGASETUP.EXE", "old");
  d.put("Vesa800.Drv", "old");
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VGASETUP.EXE"), setup.out);
  EXPECT_EQ(d.file("Vesa800.Drv"), driver.vesa);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.listing(), (std::set<std::string>{"egahires.drv", "SETUP.EXE", "EGAHIRES.GRB", "Egahires.Lgo",
                                                "VGASETUP.EXE", "Vesa800.Drv", "VGAHIRES.DRV", "vgahires.grb",
                                                "vgahires.lgo", "vesa800.grb", "vesa800.lgo"}));
}

TEST(ProgramTest, TheExactNameWinsThenTheFirstInByteOrder) {
  Scratch d;
  d.all_inputs();
  d.input("SETUP.EXE", "");  // the exact name setup.exe is there too
  d.input("EGAHIRES.DRV", driver.ega);
  d.input("egahires.DRV", "");  // no exact egahires.grb below: "EGAHIRES.GRB" < "egahires.GRB"
  d.remove("egahires.grb");
  d.input("egahires.GRB", "later");
  d.input("EGAHIRES.GRB", grb);
  EXPECT_EQ(d.run().status, 0);
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.file("vgahires.grb"), grb);
}

TEST(ProgramTest, StreamsKeepTheirOrderWhenMerged) {
  Scratch d;
  d.all_inputs();
  d.remove("setup.exe");
  const Result r = d.run({}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, first_lines(22) + "Cannot open SETUP.EXE for read.\r\n");
}

// One thing wrong with the directory at a time.
struct Fault {
  const char* what;
  std::function<void(Scratch&)> arrange;
  std::string err;
  int out_lines;               // leading lines of the complete run's output
  std::set<std::string> made;  // outputs that exist afterwards
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.what; }

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, StopsWithOneMessage) {
  const Fault& f = GetParam();
  Scratch d;
  d.all_inputs();
  f.arrange(d);
  const Result r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, f.err);
  EXPECT_EQ(r.out, first_lines(f.out_lines));
  std::set<std::string> after = d.listing();
  for (const std::string& name : with(input_names, {"EGAHIRES.EXE"})) after.erase(name);
  EXPECT_EQ(after, f.made);
}

const int all_lines = 29;

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        Fault{"no_driver", [](Scratch& d) { d.remove("EGAHIRES.DRV"); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"drv_directory_and_no_exe", [](Scratch& d) { d.directory("EGAHIRES.DRV"); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"no_setup", [](Scratch& d) { d.remove("setup.exe"); },
              "Cannot open SETUP.EXE for read.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"no_grb", [](Scratch& d) { d.remove("egahires.grb"); }, "Cannot open egahires.grb\r\n",
              all_lines, derived},
        Fault{"grb_is_a_directory", [](Scratch& d) { d.directory("egahires.grb"); },
              "Cannot open egahires.grb\r\n", all_lines, derived},
        Fault{"no_lgo", [](Scratch& d) { d.remove("egahires.lgo"); }, "Cannot open egahires.lgo\r\n",
              all_lines, with(derived, {"vgahires.grb"})},
        Fault{"driver_larger_than_the_image", [](Scratch& d) { d.input("EGAHIRES.DRV", std::string(40001, 'x')); },
              "EGAHIRES.DRV is larger than 40000 bytes.\r\n", 0, {}},
        Fault{"setup_larger_than_the_image", [](Scratch& d) { d.input("setup.exe", std::string(65536, 'x')); },
              "SETUP.EXE is larger than 40000 bytes.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"driver_read_error", [](Scratch& d) { d.link("EGAHIRES.DRV", "/proc/self/mem"); },
              "Could not read EGAHIRES.DRV.\r\n", 0, {}},
        Fault{"setup_read_error", [](Scratch& d) { d.link("setup.exe", "/proc/self/mem"); },
              "Could not read SETUP.EXE.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"companion_read_error", [](Scratch& d) { d.link("egahires.lgo", "/proc/self/mem"); },
              "Could not read egahires.lgo.\r\n", all_lines, with(derived, {"vgahires.grb", "vgahires.lgo"})},
        Fault{"driver_disk_full", [](Scratch& d) { d.link("VGAHIRES.DRV", "/dev/full"); },
              "Could not write to VGAHIRES.DRV.\r\n", 9, {"VGAHIRES.DRV"}},
        Fault{"setup_disk_full", [](Scratch& d) { d.link("vgasetup.exe", "/dev/full"); },
              "Could not write to VGASETUP.EXE.\r\n", all_lines, derived},
        Fault{"copy_disk_full", [](Scratch& d) { d.link("vesa800.lgo", "/dev/full"); },
              "Could not write to vesa800.lgo.\r\n", all_lines, with(derived, copies)},
        Fault{"driver_output_is_a_directory", [](Scratch& d) { d.directory("VESA800.DRV"); },
              "Cannot open VESA800.DRV for write.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"setup_output_is_a_directory", [](Scratch& d) { d.directory("vgasetup.exe"); },
              "Cannot open VGASETUP.EXE for write.\r\n", all_lines, derived},
        Fault{"copy_output_is_a_directory", [](Scratch& d) { d.directory("vgahires.grb"); },
              "Cannot open vgahires.grb\r\n", all_lines, with(derived, {"vgahires.grb"})}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
