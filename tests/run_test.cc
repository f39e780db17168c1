// Companion copies and the whole run over the in-memory platform: what is
// copied, what is said, where the run stops, and a report that is lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/run.h"
#include "tests/fake_fixture.h"

namespace {

using RunTest = fake::FakeTest;

const std::string full_out =
    "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
    "Creating VESA800.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 0001\r\n"
    "Creating VGASETUP.EXE from SETUP.EXE:\r\nPatching driver name at 0001\r\n";

TEST_F(RunTest, CopyIsByteForByte) {
  std::string all;
  for (int i = 0; i < 90001; ++i) all += static_cast<char>(i * 7);  // several blocks, every byte value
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
};

void PrintTo(const CopyFailure& c, std::ostream* os) { *os << c.what; }

class CopyFailureTest : public RunTest, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(CopyFailureTest, ReportsOnce) {
  const CopyFailure& f = GetParam();
  f.arrange();
  protect_inputs();
  EXPECT_EQ(copy_file({"egahires.grb", "vgahires.grb"}), 1);
  EXPECT_EQ(fake::err, f.err);
  EXPECT_EQ(fake::out, "");
  if (f.partial != nullptr) {
    EXPECT_EQ(bytes("vgahires.grb"), f.partial);
  }
  EXPECT_EQ(fake::writes_to_inputs, 0) << "an input was opened for writing";
}

using fake::close_fails;
using fake::disk_space;
using fake::linked;
using fake::linked_unlisted;
using fake::read_fails;

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFailureTest,
    ::testing::Values(
        CopyFailure{"source_missing", [] { fake::files.erase("egahires.grb"); }, "Cannot open egahires.grb\r\n",
                    nullptr},
        CopyFailure{"source_is_a_directory", [] { fake::files["egahires.grb"] = fake::File{"", true}; },
                    "Cannot open egahires.grb\r\n", nullptr},
        CopyFailure{"destination_uncreatable", [] { fake::files["vgahires.grb"] = fake::File{"", true}; },
                    "Cannot open vgahires.grb\r\n", nullptr},
        CopyFailure{"read_error",
                    [] { fake::files["egahires.grb"] = read_fails(10, "0123456789abc"); },
                    "Could not read egahires.grb.\r\n", "0123456789"},
        CopyFailure{"disk_full", [] { fake::files["vgahires.grb"] = disk_space(1); },
                    "Could not write to vgahires.grb.\r\n", "g"},
        CopyFailure{"close_fails", [] { fake::files["vgahires.grb"] = close_fails(); },
                    "Could not write to vgahires.grb.\r\n", "grb"},
        CopyFailure{"destination_is_the_source", linked("vgahires.grb", "egahires.grb"),
                    "vgahires.grb is the same file as egahires.grb.\r\n", "grb"},
        CopyFailure{"destination_is_the_setup_program", linked("vgahires.grb", "setup.exe"),
                    "vgahires.grb is the same file as setup.exe.\r\n", nullptr},
        CopyFailure{"directory_unread_and_destination_linked", linked_unlisted("vgahires.grb", "EGAHIRES.grb"),
                    "Cannot open vgahires.grb\r\n", "EGAHIRES.grb"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(RunTest, EachDriverIsDerivedFromTheFileOnDisk) {
  EXPECT_EQ(run_all(), 0);
  EXPECT_EQ(fake::out, full_out);
  EXPECT_EQ(fake::err, "");
  EXPECT_EQ(bytes("VESA800.DRV"), from_hex("90 60 EA 90"));
  EXPECT_EQ(bytes("vgasetup.exe"), std::string("\0VGAHIRES.DRV\0", 14));
  for (const char* copy : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(bytes(copy), "grb");
  for (const char* copy : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(bytes(copy), "lgo");
  EXPECT_EQ(fake::files.size(), 11u);
}

// The run looks at the directory before its first job, so an output linked
// to any input is refused; a directory it cannot read still serves a run
// over plain files.
TEST_F(RunTest, ProtectsTheInputsBeforeTheFirstJob) {
  fake::linked("vesa800.lgo", "Egahires.Grb")();
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, "vesa800.lgo is the same file as Egahires.Grb.\r\n");
  EXPECT_EQ(fake::writes_to_inputs, 0);

  fake::reset();
  SetUp();
  fake::listing_fails = true;
  fake::files["VGAHIRES.DRV"].bytes = "old";
  EXPECT_EQ(run_all(), 0);
  EXPECT_EQ(bytes("VGAHIRES.DRV"), from_hex("90 00 96 90"));
  EXPECT_EQ(bytes("vesa800.lgo"), "lgo");
}

struct Stop {
  const char* missing;
  const char* err;
  std::size_t files_after;  // four inputs less the missing one, plus outputs made
};

void PrintTo(const Stop& c, std::ostream* os) { *os << c.missing; }

class RunStopTest : public RunTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(RunStopTest, StopsAtTheFirstFailure) {
  const Stop& s = GetParam();
  fake::files.erase(s.missing);
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, s.err);
  EXPECT_EQ(fake::files.size(), s.files_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunStopTest,
    ::testing::Values(Stop{"EGAHIRES.DRV", "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 3},
                      Stop{"setup.exe", "Cannot open SETUP.EXE for read.\r\n", 3 + 2},
                      Stop{"egahires.grb", "Cannot open egahires.grb\r\n", 3 + 3},
                      Stop{"egahires.lgo", "Cannot open egahires.lgo\r\n", 3 + 4}),
    [](const auto& info) {
      std::string name = info.param.missing;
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

TEST_F(RunTest, LostOutputIsSaidAfterAFailedJob) {
  fake::out_fails = true;
  fake::files.erase("egahires.lgo");
  EXPECT_EQ(run_all(), 1);
  EXPECT_EQ(fake::err, "Cannot open egahires.lgo\r\nCould not write to standard output.\r\n");
}

}  // namespace
