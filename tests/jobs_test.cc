// Conversion jobs, companion copies and the run, over the in-memory
// platform: which files are read and written, what is said, and that every
// file is closed on every path.
#include <gtest/gtest.h>

#include <string>

#include "patch/convert.h"
#include "run/run.h"
#include "tests/fake_platform.h"
#include "tests/hex.h"

namespace {

// One pattern of each set, so each job shows one "Patching" line.
const std::string driver = hex("90 60 6D 90");
// The length is given because the text starts with a zero byte, at which a plain C string would
// end. It counts 1 + 12 + 1 = 14 bytes, so the name is enclosed by a zero on both sides.
const std::string setup = std::string("\0EGAHIRES.DRV\0", 14);

class JobsTest : public ::testing::Test {
 protected:
  // Leaves the four inputs of an ordinary run and no EGAHIRES.EXE; a test of the fallback adds
  // that file itself.
  void SetUp() override {
    fake::reset();
    fake::files["EGAHIRES.DRV"].bytes = driver;
    fake::files["setup.exe"].bytes = setup;
    fake::files["egahires.grb"].bytes = "grb";
    fake::files["egahires.lgo"].bytes = "lgo";
  }
  void TearDown() override { EXPECT_EQ(fake::open_handles, 0) << "a file was left open"; }

  // Puts a broken file under the name, or takes the name away.
  static void arrange(const char* name, const fake::File& broken, bool missing) {
    // A missing file wins over a broken one, so a row that sets the flag can leave its broken file
    // empty.
    if (missing) {
      fake::files.erase(name);
    } else {
      fake::files[name] = broken;
    }
  }
  static bool exists(const std::string& name) { return fake::files.count(name) != 0; }
  // Uses at(), which throws for a name that is not there. With operator[] a check would create an
  // empty file, and the tests that count files would go wrong.
  static const std::string& bytes(const std::string& name) { return fake::files.at(name).bytes; }
};

TEST_F(JobsTest, DriverJobPatchesAndWritesTheWholeImage) {
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  // The pattern starts at index 1, after the leading 90, hence the offset 0001. Bytes 1 and 2
  // change from 60 6D to 00 96 and the 90s around them stay.
  EXPECT_EQ(fake::out, "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(fake::err, "");
  EXPECT_EQ(bytes("VGAHIRES.DRV"), hex("90 00 96 90"));
  EXPECT_EQ(bytes("EGAHIRES.DRV"), driver);
  EXPECT_EQ(fake::most_open, 1) << "the input is closed before the output is made";
}

TEST_F(JobsTest, ExeIsTheFallbackAndNamesEverything) {
  fake::files.erase("EGAHIRES.DRV");
  fake::files["EGAHIRES.EXE"].bytes = driver;
  EXPECT_EQ(convert_image(vesa_driver_job), 0);
  // The extension found for the input carries over to the output and to both names in the header.
  EXPECT_EQ(fake::out, "Creating VESA800.EXE from EGAHIRES.EXE:\r\nPatching plane size A at 0001\r\n");
  EXPECT_EQ(bytes("VESA800.EXE"), hex("90 60 EA 90"));
  EXPECT_FALSE(exists("VESA800.DRV"));
}

TEST_F(JobsTest, DrvWinsOverExeAndADirectoryDoesNotOpen) {
  fake::files["EGAHIRES.EXE"].bytes = "other";
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  EXPECT_EQ(bytes("VGAHIRES.DRV"), hex("90 00 96 90"));

  // The same name now holds a directory, so the job must pass over it and take the EXE instead.
  fake::files["EGAHIRES.DRV"] = fake::File{"", true};
  EXPECT_EQ(convert_image(vga_driver_job), 0);
  // The word holds no pattern, so it comes through unchanged and shows which input was read.
  EXPECT_EQ(bytes("VGAHIRES.EXE"), "other");
}

// Zero bytes is a valid length, not a read failure: the header is still printed, no "Patching"
// line follows, and the output exists.
TEST_F(JobsTest, EmptyInputMakesAnEmptyOutput) {
  fake::files["setup.exe"].bytes = "";
  EXPECT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(fake::out, "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
  EXPECT_EQ(bytes("vgasetup.exe"), "");
}

TEST_F(JobsTest, ImageIsClearedBetweenJobs) {
  // The first image fills indexes 0 to 299 with a byte that is not zero, so anything left over
  // from it would show.
  fake::files["EGAHIRES.DRV"].bytes = std::string(300, 'x');
  ASSERT_EQ(convert_image(vga_driver_job), 0);
  fake::files["setup.exe"].bytes = "ab";
  ASSERT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(working_image.length, 2);
  // After a two-byte input, index 2 is the first byte that could be stale and index 299 the last.
  EXPECT_EQ(working_image.bytes[2], 0);
  EXPECT_EQ(working_image.bytes[299], 0);
}

// The limit is inclusive: 40000 bytes convert, 40001 are refused before the header is printed or
// the output is made.
TEST_F(JobsTest, SizeLimit) {
  fake::files["setup.exe"].bytes = std::string(40000, 'E') ;
  EXPECT_EQ(convert_image(setup_job), 0);
  EXPECT_EQ(bytes("vgasetup.exe").size(), 40000u);

  // Drops the first half's report and its vgasetup.exe, both of which the checks below expect to
  // be absent.
  fake::reset();
  fake::files["setup.exe"].bytes = std::string(40001, 'E');
  EXPECT_EQ(convert_image(setup_job), 1);
  EXPECT_EQ(fake::out, "");
  EXPECT_EQ(fake::err, "SETUP.EXE is larger than 40000 bytes.\r\n");
  EXPECT_FALSE(exists("vgasetup.exe"));
}

// One way for a conversion to fail. The broken file may stand under the input's name or the
// output's, which decides how far the job gets.
struct Failure {
  const char* what;
  const ConversionJob* job;
  const char* file;   // the file that is broken, or missing
  fake::File broken;
  bool missing;
  const char* err;
  bool header;        // the header was printed before the failure
  bool output_stays;  // the output file exists afterwards
};

// Makes googletest show the row's name in place of a dump of the struct's bytes.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.what; }

class JobFailureTest : public JobsTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(JobFailureTest, ReportsOnceAndStops) {
  const Failure& f = GetParam();
  arrange(f.file, f.broken, f.missing);
  EXPECT_EQ(convert_image(*f.job), 1);
  EXPECT_EQ(fake::err, f.err);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the header.
  EXPECT_EQ(fake::out.rfind("Creating ", 0) == 0, f.header) << fake::out;
  // Knows the output names of the two jobs used in the table; a row for another job needs its own
  // name here.
  const std::string output = f.job == &setup_job ? "vgasetup.exe" : "VGAHIRES.DRV";
  // For a row that breaks the output, the entry put there beforehand is itself what exists.
  EXPECT_EQ(exists(output), f.output_stays);
}

// Holds 100 bytes, so a failure at 50 comes after part of the file was read and one at 0 before
// any.
fake::File read_fails(long at) {
  fake::File f{std::string(100, 'x')};
  f.read_fails_at = at;
  return f;
}

// Meant for an output's name: the entry is in place before the job opens it, and its limit applies
// to what the job writes.
fake::File disk_space(long bytes) {
  fake::File f;
  f.disk_space = bytes;
  return f;
}

fake::File close_fails() {
  fake::File f;
  f.close_fails = true;
  return f;
}

// Failures on the input come before the header and leave no output; failures on the output come
// after it. The first field also becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobFailureTest,
    ::testing::Values(
        Failure{"no_driver", &vga_driver_job, "EGAHIRES.DRV", {}, true, "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n",
                false, false},
        Failure{"no_setup", &setup_job, "setup.exe", {}, true, "Cannot open SETUP.EXE for read.\r\n", false, false},
        Failure{"read_error_at_start", &vga_driver_job, "EGAHIRES.DRV", read_fails(0), false,
                "Could not read EGAHIRES.DRV.\r\n", false, false},
        Failure{"read_error_part_way", &setup_job, "setup.exe", read_fails(50), false, "Could not read SETUP.EXE.\r\n",
                false, false},
        Failure{"output_is_a_directory", &setup_job, "vgasetup.exe", fake::File{"", true}, false,
                "Cannot open VGASETUP.EXE for write.\r\n", true, true},
        Failure{"disk_full", &vga_driver_job, "VGAHIRES.DRV", disk_space(2), false,
                "Could not write to VGAHIRES.DRV.\r\n", true, true},
        Failure{"close_fails", &setup_job, "vgasetup.exe", close_fails(), false,
                "Could not write to VGASETUP.EXE.\r\n", true, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(JobsTest, NoInputLeavesNoFileBehind) {
  fake::files.erase("EGAHIRES.DRV");
  EXPECT_EQ(convert_image(vga_driver_job), 1);
  // The four inputs less the driver: a failed open must not leave an empty output.
  EXPECT_EQ(fake::files.size(), 3u);
}

TEST_F(JobsTest, FullDiskKeepsThePartialOutput) {
  fake::files["VGAHIRES.DRV"] = disk_space(2);
  EXPECT_EQ(convert_image(vga_driver_job), 1);
  // The first two bytes of the patched image 90 00 96 90; what was written before the disk filled
  // is not removed.
  EXPECT_EQ(bytes("VGAHIRES.DRV"), hex("90 00"));
}

TEST_F(JobsTest, CopyIsByteForByte) {
  std::string all;
  // As 7 is odd, i * 7 runs through all 256 byte values in any 256 steps.
  for (int i = 0; i < 5000; ++i) all += static_cast<char>(i * 7);  // several blocks, every byte value
  // The first contents hold carriage returns, line feeds and 1A, which a text-mode copy could
  // alter. The empty one comes after it, so the destination must also lose its earlier bytes.
  for (const std::string& contents : {std::string(hex("FF 0D 0A 1A 0D 0D 0A FF")), std::string(), all}) {
    fake::files["egahires.grb"].bytes = contents;
    EXPECT_EQ(copy_file("egahires.grb", "vgahires.grb"), 0);
    EXPECT_EQ(bytes("vgahires.grb"), contents);
  }
  EXPECT_EQ(fake::out + fake::err, "");
}

// Like Failure, but without the header and output fields, since a copy prints nothing on standard
// output.
struct CopyFailure {
  const char* what;
  const char* file;
  fake::File broken;
  bool missing;
  const char* err;
};

void PrintTo(const CopyFailure& c, std::ostream* os) { *os << c.what; }

class CopyFailureTest : public JobsTest, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(CopyFailureTest, ReportsOnce) {
  const CopyFailure& f = GetParam();
  arrange(f.file, f.broken, f.missing);
  EXPECT_EQ(copy_file("egahires.grb", "vgahires.grb"), 1);
  EXPECT_EQ(fake::err, f.err);
  EXPECT_EQ(fake::out, "");
}

// The failed opens are reported without a full stop, unlike the failed reads and writes, and the
// comparison is exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFailureTest,
    ::testing::Values(
        CopyFailure{"source_missing", "egahires.grb", {}, true, "Cannot open egahires.grb\r\n"},
        CopyFailure{"source_is_a_directory", "egahires.grb", fake::File{"", true}, false, "Cannot open egahires.grb\r\n"},
        CopyFailure{"destination_uncreatable", "vgahires.grb", fake::File{"", true}, false, "Cannot open vgahires.grb\r\n"},
        CopyFailure{"read_error", "egahires.grb", read_fails(10), false, "Could not read egahires.grb.\r\n"},
        CopyFailure{"disk_full", "vgahires.grb", disk_space(0), false, "Could not write to vgahires.grb.\r\n"},
        CopyFailure{"close_fails", "vgahires.grb", close_fails(), false, "Could not write to vgahires.grb.\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(JobsTest, CopyCutShortKeepsWhatFitted) {
  fake::files["vgahires.grb"] = disk_space(1);
  EXPECT_EQ(copy_file("egahires.grb", "vgahires.grb"), 1);
  // Of the three bytes "grb", one fitted.
  EXPECT_EQ(bytes("vgahires.grb"), "g");
}

// The VESA job must start from EGAHIRES.DRV again. Had it gone on from the VGA image, 60 6D would
// already be 00 96, and its "Patching" line would be missing.
TEST_F(JobsTest, RunDerivesEachDriverFromTheFileOnDisk) {
  EXPECT_EQ(run_all(), 0);
  EXPECT_EQ(fake::out,
            "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
            "Creating VESA800.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
            "Creating VGASETUP.EXE from SETUP.EXE:\r\nPatching driver name at 0001\r\n");
  EXPECT_EQ(fake::err, "");
  EXPECT_EQ(bytes("VESA800.DRV"), hex("90 60 EA 90"));
  EXPECT_EQ(bytes("vgasetup.exe"), std::string("\0VGAHIRES.DRV\0", 14));
  for (const char* copy : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(bytes(copy), "grb");
  for (const char* copy : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(bytes(copy), "lgo");
  // Four inputs, three converted files and four copies.
  EXPECT_EQ(fake::files.size(), 11u);
}

TEST_F(JobsTest, RunStopsAtTheFirstFailure) {
  struct Row {
    const char* missing;
    const char* err;
    std::size_t files_after;  // four inputs less the missing one, plus outputs made
  };
  // The counts pin down the order of the run. Without setup.exe both drivers are already made;
  // without egahires.grb all three conversions are. Without egahires.lgo there is just one file
  // more, so the first .lgo copy comes straight after the first .grb copy.
  const Row rows[] = {
      {"EGAHIRES.DRV", "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 3},
      {"setup.exe", "Cannot open SETUP.EXE for read.\r\n", 3 + 2},
      {"egahires.grb", "Cannot open egahires.grb\r\n", 3 + 3},
      {"egahires.lgo", "Cannot open egahires.lgo\r\n", 3 + 4},
  };
  for (const Row& r : rows) {
    // Called by hand because the rows share one test: it brings back the input the last row
    // removed and clears that row's outputs and messages.
    SetUp();
    fake::files.erase(r.missing);
    EXPECT_EQ(run_all(), 1) << r.missing;
    EXPECT_EQ(fake::err, r.err);
    EXPECT_EQ(fake::files.size(), r.files_after) << r.missing;
    // Checked for each row here, as TearDown runs once, after the last.
    EXPECT_EQ(fake::open_handles, 0);
  }
}

}  // namespace
