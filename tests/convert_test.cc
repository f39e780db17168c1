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

TEST_F(ConvertTest, DriverJobPatchesAndWritesTheWholeImage) {
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(fake::out, "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(fake::err, "");
  EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));
  EXPECT_EQ(bytes("EGAHIRES.DRV"), driver);
  EXPECT_EQ(fake::most_open, 1) << "the input is closed before the output is made";
}

TEST_F(ConvertTest, ExeIsTheFallbackAndNamesEverything) {
  fake::files.erase("EGAHIRES.DRV");
  fake::files["EGAHIRES.EXE"].bytes = driver;
  EXPECT_EQ(convert_image(vesa_driver_job), 0);
  EXPECT_EQ(fake::out, "Creating VESA800.EXE from EGAHIRES.EXE:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(bytes("VESA800.EXE"), from_hex("90 60 EA 90"));
  EXPECT_FALSE(exists("VESA800.DRV"));
}

TEST_F(ConvertTest, DrvWinsOverExeAndADirectoryDoesNotOpen) {
  fake::files["EGAHIRES.EXE"].bytes = "other";
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));

  fake::files["EGAHIRES.DRV"] = fake::File{"", true};
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(bytes("VGAHIRES.EXE"), "other");
}

TEST_F(ConvertTest, EmptyInputMakesAnEmptyOutput) {
  fake::files["setup.exe"].bytes = "";
  EXPECT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(fake::out, "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
  EXPECT_EQ(bytes("vgasetup.exe"), "");
}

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

using fake::close_fails;
using fake::disk_space;
using fake::linked;
using fake::linked_unlisted;
using fake::read_fails;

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

class JobFailureTest : public ConvertTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(JobFailureTest, ReportsOnceAndStops) {
  const Failure& f = GetParam();
  f.arrange();
  protect_inputs();
  EXPECT_EQ(convert_image(*f.job), 1);
  EXPECT_EQ(fake::err, f.err);
  EXPECT_EQ(fake::out.rfind("Creating ", 0) == 0, f.header) << fake::out;
  EXPECT_EQ(exists(f.output), f.output_stays);
  if (f.partial != nullptr) {
    EXPECT_EQ(bytes(f.output), from_hex(f.partial));
  }
  EXPECT_EQ(fake::writes_to_inputs, 0) << "an input was opened for writing";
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
        Failure{"read_error_on_the_byte_past_40000", &setup_job,
                [] { fake::files["setup.exe"] = read_fails(40000, std::string(40001, 'x')); },
                "Could not read SETUP.EXE.\r\n", false, "vgasetup.exe", false, nullptr},
        Failure{"output_is_a_directory", &setup_job, [] { fake::files["vgasetup.exe"] = fake::File{"", true}; },
                "Cannot open VGASETUP.EXE for write.\r\n", true, "vgasetup.exe", true, nullptr},
        Failure{"disk_full", &vga_driver_job, [] { fake::files["VGAHIRES.DRV"] = disk_space(2); },
                "Could not write to VGAHIRES.DRV.\r\n", true, "VGAHIRES.DRV", true, "90 00"},
        Failure{"close_fails", &setup_job, [] { fake::files["vgasetup.exe"] = close_fails(); },
                "Could not write to VGASETUP.EXE.\r\n", true, "vgasetup.exe", true, nullptr},
        Failure{"output_is_the_driver", &vga_driver_job, linked("VGAHIRES.DRV", "EGAHIRES.DRV"),
                "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", true, "VGAHIRES.DRV", true, "90 60 6D 90"},
        Failure{"output_is_a_companion", &setup_job, linked("vgasetup.exe", "egahires.lgo"),
                "VGASETUP.EXE is the same file as egahires.lgo.\r\n", true, "vgasetup.exe", true, "6C 67 6F"},
        Failure{"output_is_an_input_not_read", &vesa_driver_job, linked("VESA800.DRV", "EGAHIRES.EXE"),
                "VESA800.DRV is the same file as EGAHIRES.EXE.\r\n", true, "VESA800.DRV", true, "45 47 41 48 49 52 45 53 2E 45 58 45"},
        Failure{"output_is_another_spelling_of_an_input", &setup_job, linked("vgasetup.exe", "SETUP.EXE"),
                "VGASETUP.EXE is the same file as SETUP.EXE.\r\n", true, "vgasetup.exe", true, "53 45 54 55 50 2E 45 58 45"},
        Failure{"directory_unread_and_output_linked", &vga_driver_job, linked_unlisted("VGAHIRES.DRV", "egahires.drv"),
                "Cannot open VGAHIRES.DRV for write.\r\n", true, "VGAHIRES.DRV", true, "65 67 61 68 69 72 65 73 2E 64 72 76"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
