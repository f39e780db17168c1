// hiresgen.com under the emulators package's DOSBox-X, whose DOS, FAT code
// and CPU types differ from DOSBox 0.74's, and under its DOSBox where that
// reaches what DOSBox 0.74 cannot: the program's standard error, read off
// the screen. Each run goes through the tests' one launcher, with
// tests/dos/emulators/run.js in the program's place, and is compared with
// the POSIX program's files, standard output, standard error and status.
//
// tests/dos/emulators/run.js takes the directory's files in as drive C: (or
// a FAT floppy image made from it as A:), runs the program from D:, gives
// back its standard output, the text screen as its standard error (saved by
// a tiny .COM, since COMMAND.COM cannot redirect it) and its ERRORLEVEL (a
// GOTO ladder) as its exit status, and lays the files the run made, changed
// or deleted into the directory.
//
// In DOSBox-X, against the POSIX program's files, standard output, standard
// error and status: the sample directory, setup.exe or the driver missing,
// an input of 40001 bytes, cputype=386, and "dos mem limit=80"; the
// refusals, with nothing made, on cputype 8086, 80186 and 286 and with "dos
// mem limit=64" (53 KB free); on floppy images, through DOSBox-X's own FAT
// code, too little room for an output, which makes nothing, and a read-only
// file under an output's name: the floppy cases that DOSBox 0.74 runs too,
// rows of tests/dos/floppy.h; the report redirected into an output or
// appended to an input, refused. In the package's DOSBox, what the DOSBox
// 0.74 tests cannot see, the standard error: of the sample, of two failures,
// of the refusal under LOADFIX and of a report into a file of the run. In
// both, a volume label spelled as an output's name on a floppy.
//
// The known crashes of the DOSBox-X module, "null function or function
// signature mismatch" as a DOS program exits (7 of 160 runs, ten at a time)
// and an "unreachable" trap after a floppy image is unmounted (about 1
// image run in 8 with 24 runs at a time, none alone), make the runner start
// the run again, four times at most, from the directory as it was, and the
// test's output says so; no other failure and no result is ever run again,
// which the emulator_runner test checks over a stand-in for the package.
// HIRESGEN_EMULATOR_TRACE=1 in the environment shows what DOS printed in
// each attempt.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dos/floppy.h"
#include "tests/fixtures.h"
#include "tests/missing_tool.h"

namespace {

using namespace fixtures;

enum class Emulator { dosbox_x, dosbox };

// How the emulator is set up for a run.
struct Machine {
  Emulator emulator = Emulator::dosbox_x;
  std::string conf = {};    // section.key=value lines over the runner's configuration
  std::string before = {};  // DOS commands before the program, one a line
  std::string after = {};   // and after it
  std::string image = {};   // a floppy image in the directory, run on as A:
  std::string report = {};  // a name on the drive run on that standard output goes into, in place of ours
};

// hiresgen.com run in dir as m says. A run that the runner had to start
// again after the known crash of DOSBox-X's module is told in the test's log.
Result run_dos(const Scratch& dir, const Machine& m) {
  const std::string log = dir.path().string() + ".emulator-log";
  Launch how;
  how.instead = {NODE, EMULATOR_RUNNER, EMULATORS_PACKAGE, HIRESGEN_COM};
  how.env = {std::string("HIRESGEN_EMULATOR=") + (m.emulator == Emulator::dosbox_x ? "dosbox-x" : "dosbox"),
             "HIRESGEN_EMULATOR_CONF=" + m.conf, "HIRESGEN_EMULATOR_BEFORE=" + m.before,
             "HIRESGEN_EMULATOR_AFTER=" + m.after, "HIRESGEN_EMULATOR_IMAGE=" + m.image,
             "HIRESGEN_EMULATOR_REPORT=" + m.report,
             "HIRESGEN_EMULATOR_LOG=" + log};
  how.seconds = 400;  // five attempts of a run that may take seconds each on a loaded machine
  const Result r = dir.run(how);
  if (fs::exists(log)) std::cout << "The runner started a run again:\n" << read_file(log);
  fs::remove(log);
  return r;
}

// Every file of a directory under its DOS name, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[upper(e.path().filename())] = read_file(e.path());
  return files;
}

void sample(Scratch& d) {
  for (const char* name : run_inputs::all)
    d.input(name, read_file(fs::path(SAMPLE_DIR) / name));
}

struct Case {
  const char* what;
  std::function<void(Scratch&)> arrange;
  Machine machine = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class EmulatorAgreesTest : public ::testing::TestWithParam<Case> {};

// The same files, the same standard output and standard error, the same
// status as the POSIX program's, whether the run completes or fails.
TEST_P(EmulatorAgreesTest, SameFilesOutputErrorAndStatus) {
  Scratch posix, dos;
  GetParam().arrange(posix);
  GetParam().arrange(dos);
  const Result expected = posix.run();
  const Result got = run_dos(dos, GetParam().machine);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
}

void setup_missing(Scratch& d) {
  d.all_inputs();
  d.remove("setup.exe");
}
void driver_missing(Scratch& d) {
  d.all_inputs();
  d.remove("EGAHIRES.DRV");
}
void input_of_40001_bytes(Scratch& d) {
  d.all_inputs();
  d.input("setup.exe", setup.in + std::string(40001 - setup.in.size(), '\0'));
}

const Machine dosbox{Emulator::dosbox};

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorAgreesTest,
    ::testing::Values(
        Case{"dosbox_x_sample_directory", sample},
        Case{"dosbox_x_setup_missing", setup_missing},
        Case{"dosbox_x_driver_missing", driver_missing},
        Case{"dosbox_x_input_of_40001_bytes", input_of_40001_bytes},
        Case{"dosbox_x_on_a_386", sample, {Emulator::dosbox_x, "cpu.cputype=386"}},
        // 80 KB below the program: enough, where 64 is not.
        Case{"dosbox_x_with_80_kb_of_dos_memory", sample, {Emulator::dosbox_x, "dosbox.dos mem limit=80"}},
        Case{"dosbox_sample_directory", sample, dosbox},
        Case{"dosbox_setup_missing", setup_missing, dosbox},
        Case{"dosbox_input_of_40001_bytes", input_of_40001_bytes, dosbox}),
    [](const auto& info) { return std::string(info.param.what); });

// A machine the program must refuse: it says why on standard error, exits
// with 1, prints nothing on standard output and makes no file.
struct Refusal {
  const char* what;
  Machine machine;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class EmulatorRefusesTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(EmulatorRefusesTest, SaysWhyAndMakesNothing) {
  Scratch dir;
  dir.all_inputs();
  const std::set<std::string> before = dir.listing();
  const Result got = run_dos(dir, GetParam().machine);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, GetParam().message);
  EXPECT_EQ(dir.listing(), before);
}

const char* const needs_386 = "hiresgen needs an 80386 or later.\r\n";
const char* const needs_64k = "hiresgen needs 64 KB of free memory.\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorRefusesTest,
    ::testing::Values(Refusal{"dosbox_x_on_an_8086", {Emulator::dosbox_x, "cpu.cputype=8086"}, needs_386},
                      Refusal{"dosbox_x_on_an_80186", {Emulator::dosbox_x, "cpu.cputype=80186"}, needs_386},
                      Refusal{"dosbox_x_on_a_286", {Emulator::dosbox_x, "cpu.cputype=286"}, needs_386},
                      // 53 KB free below the program.
                      Refusal{"dosbox_x_with_64_kb_of_dos_memory", {Emulator::dosbox_x, "dosbox.dos mem limit=64"},
                              needs_64k},
                      // LOADFIX holds all but 44 KB, on a line of its own:
                      // a program run through it reports no ERRORLEVEL.
                      Refusal{"dosbox_with_less_than_64_kb_left_by_loadfix",
                              {Emulator::dosbox, "", "LOADFIX -580", "LOADFIX -F"},
                              needs_64k}),
    [](const auto& info) { return std::string(info.param.what); });

// The cases that every emulator runs on a floppy, through DOSBox-X's own FAT
// code, its standard error compared too.
class EmulatorFloppyTest : public ::testing::TestWithParam<FloppyCase> {};

TEST_P(EmulatorFloppyTest, AgreesWithPosix) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  run_case(
      GetParam(), [](const Floppy& floppy) { return run_dos(floppy.disk(), {Emulator::dosbox_x, "", "", "", "floppy.img"}); },
      true);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmulatorFloppyTest, ::testing::ValuesIn(floppy_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// A volume label spelled as an output's name (VGAHIRESDRV) on a FAT floppy
// that holds an old VGA driver. The package's DOSBox matches the label with
// VGAHIRES.DRV once the old file is moved aside: the output is refused, the
// old file cannot be renamed back, and a line says where it waits.
// DOSBox-X keeps the label apart from the name: the run is complete.
class EmulatorVolumeLabelTest : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorVolumeLabelTest, LeavesNoFileUntold) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  const std::string old = "an old VGA driver";
  Scratch posix, inputs;
  posix.all_inputs();
  posix.put("VGAHIRES.DRV", old);
  const Result complete = posix.run();
  ASSERT_EQ(complete.status, 0);
  inputs.all_inputs();
  const Floppy floppy(1440, "VGAHIRESDRV");
  inputs_onto(floppy, inputs);
  floppy.put("VGAHIRES.DRV", old);
  const Result got = run_dos(floppy.disk(), {GetParam(), "", "", "", "floppy.img"});
  EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
  inputs_kept(floppy, inputs);
  std::set<std::string> wanted;
  for (const char* name : run_inputs::all) wanted.insert(upper(name));
  if (GetParam() == Emulator::dosbox) {
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, complete.out.substr(0, complete.out.find("Creating VESA800.")));
    EXPECT_EQ(got.err,
              "The old VGAHIRES.DRV is left as HIRESGEN.~00: it cannot be renamed back.\r\n"
              "Cannot open VGAHIRES.DRV for write.\r\n");
    EXPECT_EQ(floppy.get("HIRESGEN.~00"), old);
    wanted.insert("HIRESGEN.~00");
  } else {
    EXPECT_EQ((std::pair{got.status, got.out}), (std::pair{complete.status, complete.out}));
    for (const auto& [name, bytes] : snapshot(posix.path())) {
      EXPECT_EQ(floppy.get(name), bytes) << name;
      wanted.insert(name);
    }
  }
  EXPECT_EQ(floppy.names(), wanted);
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorVolumeLabelTest, ::testing::Values(Emulator::dosbox, Emulator::dosbox_x),
                         [](const auto& info) { return std::string(info.param == Emulator::dosbox ? "dosbox" : "dosbox_x"); });

// The report redirected to a full floppy in B: (HIRESGEN > B:\\REPORT.TXT)
// from a floppy in A: onto which an old output was just copied: the
// report stops at its first line, which would need a cluster, and is said
// to be lost; every file is made, and both floppies stay sound. DOSBox
// 0.74 answers B:'s free space wrongly there at first (tests/dos_test.cc);
// these two answer rightly, and the rows hold the guard in their FAT code.
class EmulatorReportOnAFullFloppyTest : public ::testing::TestWithParam<Emulator> {};

TEST_P(EmulatorReportOnAFullFloppyTest, IsLostNotLaidOverItsDirectory) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  Scratch posix, inputs;
  posix.all_inputs();
  posix.put("vgahires.lgo", posix.file("egahires.lgo"));
  const Result complete = posix.run();
  ASSERT_EQ(complete.status, 0);
  inputs.all_inputs();
  const Floppy work(1440), full(360);
  inputs_onto(work, inputs);
  full.put("NOTES.TXT", "notes of the user's own");
  full.fill(0);
  const fs::path b = work.disk().path() / "b.img";
  fs::copy_file(full.image(), b);
  const Result got = run_dos(work.disk(), {GetParam(), "", "IMGMOUNT B C:\\B.IMG -t floppy\nCOPY A:\\egahires.lgo A:\\VGAHIRES.LGO",
                                           "IMGMOUNT -U B", "floppy.img", "B:\\REPORT.TXT"});
  fs::copy_file(b, full.image(), fs::copy_options::overwrite_existing);
  fs::remove(b);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "Could not write to standard output.\r\n");
  EXPECT_TRUE(full.sound()) << "the report's file system is damaged";
  EXPECT_EQ(full.names(), (std::set<std::string>{"FILL.BIN", "NOTES.TXT", "REPORT.TXT"}));
  EXPECT_EQ(full.get("REPORT.TXT"), "");
  EXPECT_TRUE(work.sound()) << "the run's file system is damaged";
  std::map<std::string, std::string> files;
  for (const std::string& name : work.names()) files[name] = work.get(name).value_or("<unreadable>");
  EXPECT_EQ(files, snapshot(posix.path()));
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorReportOnAFullFloppyTest, ::testing::Values(Emulator::dosbox, Emulator::dosbox_x),
                         [](const auto& info) { return std::string(info.param == Emulator::dosbox ? "dosbox" : "dosbox_x"); });

// The report redirected into an output's name (HIRESGEN > VGAHIRES.LGO):
// the file it goes into is the one under that name, so nothing is made,
// where the run would delete it while DOS still writes the report into its
// clusters. Appended to an input (>> EGAHIRES.DRV), it would grow the input
// as the outputs are made from it: nothing is made either. The message is
// on the screen; the file gets nothing of the report.
struct ReportCase {
  const char* what;
  Emulator emulator;
  const char* name;
  bool on_floppy;  // on a FAT floppy image of DOSBox-X's own, else over the directory
  bool appends = false;  // >> NAME, into an input
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

class EmulatorReportIntoAFileOfTheRunTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(EmulatorReportIntoAFileOfTheRunTest, IsRefusedWithNothingMade) {
  const ReportCase& c = GetParam();
  const std::string said = std::string("Standard output goes into ") + c.name +
                           (c.appends ? ", an input" : ", an output") + ": nothing is made.\r\n";
  std::set<std::string> wanted = {c.name};
  for (const char* name : run_inputs::all) wanted.insert(upper(name));
  Scratch inputs;
  inputs.all_inputs();
  const std::string held = c.appends ? snapshot(inputs.path()).at(c.name) : "";
  const std::string report = (c.appends ? ">" : "") + std::string(c.name);
  Result got;
  if (c.on_floppy) {
    NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
    const Floppy floppy(1440);
    inputs_onto(floppy, inputs);
    got = run_dos(floppy.disk(), {Emulator::dosbox_x, "", "", "", "floppy.img", report});
    EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
    EXPECT_EQ(floppy.names(), wanted);
    EXPECT_EQ(floppy.get(c.name), held);
    inputs_kept(floppy, inputs);
  } else {
    Scratch dir;
    dir.all_inputs();
    got = run_dos(dir, {c.emulator, "", "", "", "", report});
    std::set<std::string> names;
    for (const auto& [name, bytes] : snapshot(dir.path())) names.insert(name);
    EXPECT_EQ(names, wanted);
    EXPECT_EQ(snapshot(dir.path()).at(c.name), held);
  }
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, said);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorReportIntoAFileOfTheRunTest,
    ::testing::Values(ReportCase{"dosbox_x_into_vgahires_lgo", Emulator::dosbox_x, "VGAHIRES.LGO", false},
                      ReportCase{"dosbox_into_vgasetup_exe", Emulator::dosbox, "VGASETUP.EXE", false},
                      ReportCase{"dosbox_x_floppy_into_vgahires_drv", Emulator::dosbox_x, "VGAHIRES.DRV", true},
                      ReportCase{"dosbox_x_appended_to_egahires_drv", Emulator::dosbox_x, "EGAHIRES.DRV", false, true},
                      ReportCase{"dosbox_x_floppy_appended_to_setup_exe", Emulator::dosbox_x, "SETUP.EXE", true, true},
                      ReportCase{"dosbox_appended_to_egahires_lgo", Emulator::dosbox, "EGAHIRES.LGO", false, true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
