// Conversion jobs over the in-memory platform: which files are read and
// written, what is said, and that every file is closed on every path.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "patch/convert.h"
#include "run/jobs.h"
#include "tests/fake_fixture.h"

namespace {

using fake::driver;
using fake::setup;
using ConvertTest = fake::FakeTest;

// The match is at offset 1, so the two bytes there become 00 96, the little-endian word 0x9600 or
// 38400, while the 90 on either side stays.
TEST_F(ConvertTest, DriverJobPatchesAndWritesTheWholeImage) {
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(fake::out, "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(fake::err, "");
  EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));
  EXPECT_EQ(bytes("EGAHIRES.DRV"), driver);
  EXPECT_EQ(fake::most_open, 1) << "the input is closed before the output is made";
}

// The extension of the input that opened carries through to the heading and the output's name, so
// no .DRV output may appear. The VESA set writes 60 EA at the place where the VGA set writes 00
// 96: the word 0xEA60, or 60000.
TEST_F(ConvertTest, ExeIsTheFallbackAndNamesEverything) {
  fake::files.erase("EGAHIRES.DRV");
  fake::files["EGAHIRES.EXE"].bytes = driver;
  EXPECT_EQ(convert_image(vesa_driver_job), 0);
  EXPECT_EQ(fake::out, "Creating VESA800.EXE from EGAHIRES.EXE:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(bytes("VESA800.EXE"), from_hex("90 60 EA 90"));
  EXPECT_FALSE(exists("VESA800.DRV"));
}

// With both files present the first candidate is taken. Once a directory stands under its name,
// the open fails and the job falls back to the .EXE, whose five bytes match no pattern and so
// arrive unchanged in VGAHIRES.EXE.
TEST_F(ConvertTest, DrvWinsOverExeAndADirectoryDoesNotOpen) {
  fake::files["EGAHIRES.EXE"].bytes = "other";
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));

  fake::files["EGAHIRES.DRV"] = fake::File{"", true};
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(bytes("VGAHIRES.EXE"), "other");
}

// An input that holds none of its set's patterns, an empty one included,
// is still copied and the job succeeds, but the user is told, after the
// block, under the input's own name; a copy that fails says only that.
TEST_F(ConvertTest, AnInputThatMatchesNothingIsCopiedAndSaidSo) {
  fake::files["setup.exe"].bytes = "";
  EXPECT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(fake::out, "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
  EXPECT_EQ(fake::err, "No pattern found in SETUP.EXE: VGASETUP.EXE is a plain copy.\r\n");
  EXPECT_EQ(bytes("vgasetup.exe"), "");

  fake::reset();
  fake::files["EGAHIRES.EXE"].bytes = "another version";
  EXPECT_EQ(convert_image(vesa_driver_job), 0);
  EXPECT_EQ(fake::err, "No pattern found in EGAHIRES.EXE: VESA800.EXE is a plain copy.\r\n");
  EXPECT_EQ(bytes("VESA800.EXE"), "another version");

  fake::reset();
  fake::files["EGAHIRES.DRV"].bytes = "another version";
  fake::files["VGAHIRES.DRV"] = fake::disk_space(3);
  EXPECT_EQ(convert_image(vga_driver_job), 1);
  EXPECT_EQ(fake::err, "Could not write to VGAHIRES.DRV.\r\n");
}

// 40000 bytes is the largest input accepted. One byte more is refused before the heading is
// printed and before the output is made, hence the empty standard output and the absent file.
TEST_F(ConvertTest, SizeLimit) {
  fake::files["setup.exe"].bytes = std::string(40000, 'E') ;
  EXPECT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(bytes("vgasetup.exe").size(), 40000u);

  fake::reset();
  fake::files["setup.exe"].bytes = std::string(40001, 'E');
  EXPECT_EQ(convert_image(setup_job), 1);
  EXPECT_EQ(fake::out, "");
  EXPECT_EQ(fake::err, "SETUP.EXE is larger than 40000 bytes.\r\n");
  EXPECT_FALSE(exists("vgasetup.exe"));
}

// An output that is one file with an input, or spelt another way beside
// itself, is replaced by a file of its own: every spelling goes, the input
// keeps its bytes, and with no listing only the exact name goes.
TEST_F(ConvertTest, AnOutputBecomesAFileOfItsOwn) {
  for (const bool listing_fails : {false, true}) {
    fake::reset();
    SetUp();
    fake::listing_fails = listing_fails;
    fake::linked("VGAHIRES.DRV", "EGAHIRES.DRV")();
    fake::files["vgahires.drv"].bytes = "another spelling";
    list_inputs();
    EXPECT_EQ(convert_image(vga_driver_job), 0) << listing_fails;
    EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90")) << listing_fails;
    EXPECT_EQ(bytes("EGAHIRES.DRV"), driver) << listing_fails;
    EXPECT_EQ(exists("vgahires.drv"), listing_fails);
    // The other spelling goes aside first, then the new file takes the name.
    const std::vector<std::string> spellings = {"vgahires.drv", "VGAHIRES.DRV"};
    EXPECT_EQ(fake::removed, listing_fails ? std::vector<std::string>{"VGAHIRES.DRV"} : spellings);
    EXPECT_EQ(fake::created, std::vector<std::string>{"VGAHIRES.DRV"});
    EXPECT_EQ(fake::files.size(), listing_fails ? 6u : 5u) << "a name of the program's own is left";
  }
}

using fake::close_fails;
using fake::disk_space;
using fake::reaching_through;
using fake::read_fails;
using fake::with;

// One arranged fault and what the job must say and leave behind. The arrangement is stored as a
// function because it has to run after the fixture has set up good inputs, not when the table is
// built.
struct Failure {
  const char* what;
  const ConversionJob* job;
  std::function<void()> arrange;
  const char* err;
  bool header;          // the header was printed before the failure
  const char* output;   // the job's output file
  bool output_stays;    // it exists afterwards
  const char* partial;  // its bytes as a hex dump, where they matter
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's own.
class JobFailureTest : public ConvertTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(JobFailureTest, ReportsOnceAndStops) {
  const Failure& f = GetParam();
  f.arrange();
  // The listing is taken after the fault is arranged, so that it shows the files as the job will
  // meet them.
  list_inputs();
  EXPECT_EQ(convert_image(*f.job), 1);
  EXPECT_EQ(fake::err, f.err);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // starts-with test.
  EXPECT_EQ(fake::out.rfind("Creating ", 0) == 0, f.header) << fake::out;
  EXPECT_EQ(exists(f.output), f.output_stays);
  // A null dump means that the output's bytes are not compared, as when it is absent or a
  // directory.
  if (f.partial != nullptr) {
    EXPECT_EQ(bytes(f.output), from_hex(f.partial));
  }
  fake::expect_no_input_touched(f.what);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobFailureTest,
    ::testing::Values(
        Failure{"no_driver", &vga_driver_job, [] { fake::files.erase("EGAHIRES.DRV"); },
                "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", false, "VGAHIRES.DRV", false, nullptr},
        Failure{"no_setup", &setup_job, [] { fake::files.erase("setup.exe"); }, "Cannot open SETUP.EXE for read.\r\n",
                false, "vgasetup.exe", false, nullptr},
        Failure{"read_error_at_start", &vga_driver_job, [] { fake::files["EGAHIRES.DRV"] = read_fails(0); },
                "Could not read EGAHIRES.DRV.\r\n", false, "VGAHIRES.DRV", false, nullptr},
        Failure{"read_error_part_way", &setup_job, [] { fake::files["setup.exe"] = read_fails(50); },
                "Could not read SETUP.EXE.\r\n", false, "vgasetup.exe", false, nullptr},
        // A read that fails once ends the load, though a next read would go on.
        Failure{"read_error_part_way_once", &setup_job,
                [] {
                  fake::files["setup.exe"] = read_fails(50);
                  fake::files["setup.exe"].fails_once = true;
                },
                "Could not read SETUP.EXE.\r\n", false, "vgasetup.exe", false, nullptr},
        Failure{"read_error_on_the_byte_past_40000", &setup_job,
                [] { fake::files["setup.exe"] = read_fails(40000, std::string(40001, 'x')); },
                "Could not read SETUP.EXE.\r\n", false, "vgasetup.exe", false, nullptr},
        Failure{"output_is_a_directory", &setup_job, [] { fake::files["vgasetup.exe"] = fake::File{"", true}; },
                "Cannot open VGASETUP.EXE for write.\r\n", true, "vgasetup.exe", true, nullptr},
        // The driver's extension names the output in every message.
        Failure{"exe_output_is_a_directory", &vesa_driver_job,
                [] {
                  fake::files["EGAHIRES.EXE"] = fake::files.at("EGAHIRES.DRV");
                  fake::files.erase("EGAHIRES.DRV");
                  fake::files["VESA800.EXE"] = fake::File{"", true};
                },
                "Cannot open VESA800.EXE for write.\r\n", true, "VESA800.EXE", true, nullptr},
        // A write or close that fails puts the old output back.
        Failure{"disk_full", &vga_driver_job, [] { fake::files["VGAHIRES.DRV"] = disk_space(2); },
                "Could not write to VGAHIRES.DRV.\r\n", true, "VGAHIRES.DRV", true, "61 6E 20 6F 6C 64 20 6F 75 74 70 75 74"},
        Failure{"close_fails", &setup_job, [] { fake::files["vgasetup.exe"] = close_fails(); },
                "Could not write to VGASETUP.EXE.\r\n", true, "vgasetup.exe", true, "61 6E 20 6F 6C 64 20 6F 75 74 70 75 74"},
        Failure{"driver_reached_through_its_output", &vga_driver_job, reaching_through("EGAHIRES.DRV", "VGAHIRES.DRV"),
                "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", true, "VGAHIRES.DRV", true, "90 60 6D 90"},
        Failure{"companion_reached_through_another_spelling", &setup_job, reaching_through("Egahires.Lgo", "VGASETUP.exe"),
                "VGASETUP.EXE is the same file as Egahires.Lgo.\r\n", true, "VGASETUP.exe", true, nullptr},
        Failure{"output_read_only", &setup_job, [] { fake::files["vgasetup.exe"] = with([](fake::File& f) { f.read_only = true; }); },
                "Cannot open VGASETUP.EXE for write.\r\n", true, "vgasetup.exe", true, "61 6E 20 6F 6C 64 20 6F 75 74 70 75 74"},
        Failure{"output_cannot_be_removed", &vesa_driver_job, [] { fake::files["vesa800.drv"] = with([](fake::File& f) { f.stuck = true; }); },
                "Cannot open VESA800.DRV for write.\r\n", true, "vesa800.drv", true, "61 6E 20 6F 6C 64 20 6F 75 74 70 75 74"},
        Failure{"no_room_on_the_disk", &vga_driver_job, [] { fake::files["VGAHIRES.DRV"] = with([](fake::File& f) { f.no_room = true; }); },
                "Could not write to VGAHIRES.DRV.\r\n", true, "VGAHIRES.DRV", true, "61 6E 20 6F 6C 64 20 6F 75 74 70 75 74"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
