// Companion copies and the whole run over the in-memory platform: what is
// copied, what is said, where the run stops, and a report that is lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/run.h"
#include "tests/fake_fixture.h"

namespace {

using RunTest = fake::FakeTest;

// The report of a clean run over the fixture's small inputs. The patched place starts at offset 1
// in both drivers and in the setup program, hence 0001 on each Patching line.
const std::string full_out =
    "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
    "Creating VESA800.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
    "Creating VGASETUP.EXE from SETUP.EXE:\r\nPatching driver name at 0001\r\n";

TEST_F(RunTest, CopyIsByteForByte) {
  std::string all;
  // 7 is odd, so i * 7 modulo 256 takes 256 different values before it repeats: i = 37 gives 259,
  // stored as 3.
  for (int i = 0; i < 90001; ++i) all += static_cast<char>(i * 7);  // several blocks, every byte value
  // The first string holds CR, LF and 1A, which a text-mode copy could translate or take for the
  // end. The empty string comes second, over an 8-byte copy, so a copy that failed to truncate
  // would show.
  for (const std::string& contents : {std::string(from_hex("FF 0D 0A 1A 0D 0D 0A FF")), std::string(), all}) {
    fake::files["egahires.grb"].bytes = contents;
    EXPECT_EQ(copy_file({"egahires.grb", "vgahires.grb"}), 0);
    EXPECT_EQ(bytes("vgahires.grb"), contents);
  }
  EXPECT_EQ(fake::out + fake::err, "");
}

struct CopyFailure {
  const char* what;
  std::function<void()> arrange;
  const char* err;
  const char* partial;  // what the copy holds afterwards, where it matters
  bool gone = false;    // no copy stands afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const CopyFailure& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds the parameter alone; TestWithParam would bring a second ::testing::Test
// base beside the fixture's.
class CopyFailureTest : public RunTest, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(CopyFailureTest, ReportsOnce) {
  const CopyFailure& f = GetParam();
  f.arrange();
  list_inputs();
  EXPECT_EQ(copy_file({"egahires.grb", "vgahires.grb"}), 1);
  EXPECT_EQ(fake::err, f.err);
  EXPECT_EQ(fake::out, "");
  EXPECT_EQ(exists("vgahires.grb"), !f.gone);
  if (f.partial != nullptr) {
    EXPECT_EQ(bytes("vgahires.grb"), f.partial);
  }
  fake::expect_no_input_touched(f.what);
}

using fake::close_fails;
using fake::disk_space;
using fake::reaching_through;
using fake::read_fails;

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFailureTest,
    ::testing::Values(
        CopyFailure{"source_missing", [] { fake::files.erase("egahires.grb"); }, "Cannot open egahires.grb\r\n",
                    nullptr, true},
        CopyFailure{"source_is_a_directory", [] { fake::files["egahires.grb"] = fake::File{"", true}; },
                    "Cannot open egahires.grb\r\n", nullptr, true},
        CopyFailure{"destination_uncreatable", [] { fake::files["vgahires.grb"] = fake::File{"", true}; },
                    "Cannot open vgahires.grb\r\n", nullptr},
        CopyFailure{"read_error",
                    [] { fake::files["egahires.grb"] = read_fails(10, "0123456789abc"); },
                    "Could not read egahires.grb.\r\n", nullptr, true},
        // A copy cut short puts back what stood under its name.
        CopyFailure{"read_error_over_an_old_copy",
                    [] {
                      fake::files["egahires.grb"] = read_fails(10, "0123456789abc");
                      fake::files["vgahires.grb"].bytes = "an old output";
                    },
                    "Could not read egahires.grb.\r\n", "an old output"},
        CopyFailure{"disk_full", [] { fake::files["vgahires.grb"] = disk_space(1); },
                    "Could not write to vgahires.grb.\r\n", "an old output"},
        CopyFailure{"close_fails", [] { fake::files["vgahires.grb"] = close_fails(); },
                    "Could not write to vgahires.grb.\r\n", "an old output"},
        CopyFailure{"source_reached_through_the_destination", reaching_through("egahires.grb", "vgahires.grb"),
                    "vgahires.grb is the same file as egahires.grb.\r\n", "grb"},
        CopyFailure{"destination_read_only",
                    [] { fake::files["vgahires.grb"] = fake::with([](fake::File& f) { f.read_only = true; }); },
                    "Cannot open vgahires.grb\r\n", "an old output"},
        CopyFailure{"no_room_on_the_disk",
                    [] { fake::files["Vgahires.Grb"] = fake::with([](fake::File& f) { f.no_room = true; }); },
                    "Could not write to vgahires.grb.\r\n", nullptr, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RunTest, EachDriverIsDerivedFromTheFileOnDisk) {
  EXPECT_EQ(run_all(), 0);
  EXPECT_EQ(fake::out, full_out);
  EXPECT_EQ(fake::err, "");
  // The second driver starts again from EGAHIRES.DRV. Had it started from the first job's result,
  // the middle bytes would already be 00 96.
  EXPECT_EQ(bytes("VESA800.DRV"), from_hex("90 60 EA 90"));
  // The length is explicit because the text starts with a NUL, which would otherwise end it at
  // once: 1 + 12 + 1 = 14.
  EXPECT_EQ(bytes("vgasetup.exe"), std::string("\0VGAHIRES.DRV\0", 14));
  for (const char* copy : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(bytes(copy), "grb");
  for (const char* copy : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(bytes(copy), "lgo");
  // Four inputs, three derived files and four copies.
  EXPECT_EQ(fake::files.size(), 11u);
}

// The run looks at the directory before its first job, so an output that
// an input reaches its file through is refused even in the last job; an
// output linked to an input is replaced, and a directory it cannot read
// still serves a run.
TEST_F(RunTest, LooksAtTheDirectoryBeforeTheFirstJob) {
  // The helper returns a function, as the table above needs, so the second pair of parentheses
  // runs it. The input hit here is not the source of the vesa800.lgo copy: an output is checked
  // against the other inputs too.
  fake::reaching_through("Egahires.Grb", "vesa800.lgo")();
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, "vesa800.lgo is the same file as Egahires.Grb.\r\n");

  for (const bool listing_fails : {false, true}) {
    fake::reset();
    // GoogleTest calls SetUp() once per test, so each pass restores the inputs by hand. The
    // listing flag is set afterwards, where neither call can undo it.
    SetUp();
    fake::listing_fails = listing_fails;
    fake::linked("vesa800.lgo", "egahires.lgo")();
    fake::files["VGAHIRES.DRV"].bytes = "old";
    EXPECT_EQ(run_all(), 0);
    EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));
    EXPECT_EQ(bytes("vesa800.lgo"), "lgo");
    EXPECT_EQ(bytes("egahires.lgo"), "lgo");
    fake::expect_no_input_touched();
    // Derived files come first, then the copies grouped by driver. VGAHIRES.DRV and vesa800.lgo
    // existed beforehand and are still listed, so they are created anew, not written in place.
    EXPECT_EQ(fake::created, (std::vector<std::string>{"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb",
                                                       "vgahires.lgo", "vesa800.grb", "vesa800.lgo"}));
  }
}

// A standard stream into an input's file or an output's: nothing is made,
// and the other stream says why, unless it goes into one too.
TEST_F(RunTest, AStreamIntoAnInputOrAnOutputMakesNothing) {
  struct Row {
    const char* out_input;
    const char* err_input;
    const char* out_output;
    std::string out, err;
  };
  const Row rows[] = {
      {"setup.exe", nullptr, nullptr, "", "Standard output goes into setup.exe, an input: nothing is made.\r\n"},
      {nullptr, "Egahires.Grb", nullptr, "Standard error goes into Egahires.Grb, an input: nothing is made.\r\n", ""},
      {"setup.exe", "egahires.lgo", nullptr, "", ""},
      {nullptr, nullptr, "VGAHIRES.LGO", "", "Standard output goes into VGAHIRES.LGO, an output: nothing is made.\r\n"},
      {nullptr, "setup.exe", "vgasetup.exe", "", ""},
      {nullptr, "VGAHIRES.LGO", nullptr, "Standard error goes into VGAHIRES.LGO, an output: nothing is made.\r\n", ""},
      {"setup.exe", "vgasetup.exe", nullptr, "", ""},
  };
  for (const Row& row : rows) {
    fake::reset();
    SetUp();
    // The streams write into these files: a second spelling of an input,
    // and old outputs.
    fake::files["Egahires.Grb"].bytes = "another grb";
    fake::files["VGAHIRES.LGO"].bytes = "an old lgo";
    fake::files["vgasetup.exe"].bytes = "an old setup";
    fake::stream_into[0] = row.out_input;
    fake::stream_into[1] = row.err_input;
    fake::stream_into[2] = row.out_output;
    EXPECT_EQ(run_all(), 1);
    EXPECT_EQ(fake::out, row.out);
    EXPECT_EQ(fake::err, row.err);
    EXPECT_EQ(fake::created, std::vector<std::string>{});
    EXPECT_EQ(fake::most_open, 0) << "a file was opened";
    EXPECT_EQ(fake::files.size(), 7u) << "a file was made";
  }
}

struct Stop {
  const char* missing;
  const char* err;
  std::size_t files_after;  // four inputs less the missing one, plus outputs made
};

void PrintTo(const Stop& c, std::ostream* os) { *os << c.missing; }

class RunStopTest : public RunTest, public ::testing::WithParamInterface<Stop> {};

// The file count shows where the run stopped: outputs of finished jobs stay and later jobs add
// none.
TEST_P(RunStopTest, StopsAtTheFirstFailure) {
  const Stop& s = GetParam();
  fake::files.erase(s.missing);
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, s.err);
  EXPECT_EQ(fake::files.size(), s.files_after);
}

// The second addend follows the job order: both drivers exist when setup.exe is missed,
// vgasetup.exe as well when egahires.grb is, and vgahires.grb as well when egahires.lgo is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunStopTest,
    ::testing::Values(Stop{"EGAHIRES.DRV", "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 3},
                      Stop{"setup.exe", "Cannot open SETUP.EXE for read.\r\n", 3 + 2},
                      Stop{"egahires.grb", "Cannot open egahires.grb\r\n", 3 + 3},
                      Stop{"egahires.lgo", "Cannot open egahires.lgo\r\n", 3 + 4}),
    [](const auto& info) {
      std::string name = info.param.missing;
      // Test names may hold only letters, digits and underscores, so setup.exe becomes setup_exe.
      // The cast keeps a negative char out of isalnum, where it is undefined.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The report is lost, the files are not: every job runs, then the loss is
// owned up to, after the message of a job that failed.
TEST_F(RunTest, LostOutputFailsTheRunAfterTheJobs) {
  fake::out_fails = true;
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, "Could not write to standard output.\r\n");
  EXPECT_EQ(fake::files.size(), 11u);
  EXPECT_EQ(bytes("vesa800.lgo"), "lgo");
}

// Two failures still give status 1, and the lost report does not replace the job's own message.
TEST_F(RunTest, LostOutputIsSaidAfterAFailedJob) {
  fake::out_fails = true;
  fake::files.erase("egahires.lgo");
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, "Cannot open egahires.lgo\r\nCould not write to standard output.\r\n");
}

}  // namespace

namespace {
// The names the look is given come from the jobs: each input once, and each
// output under both extensions a driver may take.
TEST(JobNamesTest, EachNameOnceFromTheJobs) {
  const std::vector<std::string> inputs(input_names, input_names + input_name_count);
  const std::vector<std::string> outputs(output_names, output_names + output_name_count);
  EXPECT_EQ(inputs, (std::vector<std::string>{"EGAHIRES.DRV", "EGAHIRES.EXE", "setup.exe", "egahires.grb", "egahires.lgo"}));
  EXPECT_EQ(outputs, (std::vector<std::string>{"VGAHIRES.DRV", "VGAHIRES.EXE", "VESA800.DRV", "VESA800.EXE", "vgasetup.exe",
                                                "vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo"}));
}
}  // namespace
