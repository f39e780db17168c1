// hiresgen.com under the emulators package's DOSBox-X, whose DOS, FAT code
// and CPU types differ from DOSBox 0.74's, and under its DOSBox where that
// reaches what DOSBox 0.74 cannot: the program's standard error, read off
// the screen. Each run goes through the tests' one launcher, with
// tests/dos/emulators/run.js in the program's place, and is compared with
// the POSIX program's files, standard output, standard error and status.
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
  how.seconds = 240;  // three attempts of a run that may take seconds each on a loaded machine
  const Result r = dir.run(how);
  if (fs::exists(log)) std::cout << "The runner started a run again:\n" << read_file(log);
  fs::remove(log);
  return r;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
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

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A FAT floppy image, made, filled and read back with mtools, alone in a
// directory of its own, which DOSBox-X runs on as drive A:.
class Floppy {
 public:
  static bool tools() { return have("mcopy") && have("mdir") && have("mattrib") && fs::exists(MKFS_FAT); }
  explicit Floppy(int kib) : image_((disk_.path() / "floppy.img").string()) {
    EXPECT_TRUE(sh(std::string(MKFS_FAT) + " -C " + image_ + " " + std::to_string(kib) + " >/dev/null"));
  }
  bool mtools(const std::string& command) const { return sh("MTOOLS_SKIP_CHECK=1 " + command); }
  void put(const std::string& name, const std::string& bytes) const {
    const fs::path file = scratch_.path() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_TRUE(mtools("mcopy -i " + image_ + " " + file.string() + " ::"));
  }
  std::optional<std::string> get(const std::string& name) const {
    const fs::path out = scratch_.path() / "got.bin";
    fs::remove(out);
    if (!mtools("mcopy -n -i " + image_ + " ::" + name + " " + out.string() + " 2>/dev/null")) return std::nullopt;
    return read_file(out);
  }
  // The image's names as DOS spells them.
  std::set<std::string> names() const {
    std::set<std::string> names;
    std::istringstream lines(mdir("-b"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("::/", 0) == 0) names.insert(upper(line.substr(3)));
    return names;
  }
  // Takes all but room bytes of the free space with FILL.BIN.
  void fill(long room) const {
    const std::string text = mdir("");
    const std::size_t at = text.find("bytes free");
    std::string digits;
    for (std::size_t i = text.rfind('\n', at) + 1; at != std::string::npos && i < at; ++i)
      if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
    ASSERT_FALSE(digits.empty()) << text;
    put("FILL.BIN", std::string(static_cast<std::size_t>(std::stol(digits) - room), 'F'));
  }
  Result run(const std::string& report = {}) const {
    return run_dos(disk_, {Emulator::dosbox_x, "", "", "", "floppy.img", report});
  }
  // Whether fsck.fat, of the same package as mkfs.fat, finds the file
  // system whole; what it finds otherwise is in the test's log.
  bool sound() const {
    return sh((fs::path(MKFS_FAT).parent_path() / "fsck.fat").string() + " -n " + image_);
  }
  const std::string& image() const { return image_; }

 private:
  static bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }
  std::string mdir(const std::string& flags) const {
    const fs::path out = scratch_.path() / "mdir.txt";
    EXPECT_TRUE(mtools("mdir " + flags + " -i " + image_ + " :: >" + out.string()));
    return read_file(out);
  }
  Scratch disk_, scratch_;
  std::string image_;
};

void inputs_onto(const Floppy& floppy, const Scratch& from) {
  for (const char* name : run_inputs::all) floppy.put(name, from.file(name));
}

// DOSBox-X's FAT code with too little room for the VGA driver: the program
// makes nothing and stops with the message that the POSIX program gives at
// a file size limit of the same room, and the inputs keep their bytes.
TEST(EmulatorDiskTest, TooLittleRoomForAnOutputMakesNothing) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  const std::string big = driver.ega + std::string(39000 - driver.ega.size(), '\x90');
  constexpr long room = 16 * 1024;
  Scratch posix;
  posix.all_inputs();
  posix.input("EGAHIRES.DRV", big);
  Launch limited;
  limited.file_size_limit = room;
  const Result expected = posix.run(limited);
  ASSERT_EQ(expected.status, 1);

  const Floppy floppy(360);
  inputs_onto(floppy, posix);
  floppy.fill(room);
  const Result got = floppy.run();
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_FALSE(floppy.get("VGAHIRES.DRV")) << "a driver was made without room for it";
  for (const char* name : run_inputs::all) EXPECT_EQ(floppy.get(name), posix.file(name)) << name;
  EXPECT_FALSE(floppy.get("VESA800.DRV")) << "the run went on after the failed write";
}

// A read-only file under an output's name on DOSBox-X's FAT drive: refused
// and left as it was, attribute and all, as where POSIX may not make it.
TEST(EmulatorDiskTest, ReadOnlyFileUnderAnOutputNameIsLeft) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  Scratch posix;  // nothing may be made under the name: a directory that holds a file stands there
  posix.all_inputs();
  posix.directory("VESA800.DRV");
  posix.put("VESA800.DRV/KEEP", "");
  const Result expected = posix.run();
  ASSERT_EQ(expected.status, 1);

  const Floppy floppy(1440);
  inputs_onto(floppy, posix);
  floppy.put("VESA800.DRV", "an old VESA driver");
  ASSERT_TRUE(floppy.mtools("mattrib -i " + floppy.image() + " +r ::VESA800.DRV"));
  const Result got = floppy.run();
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(got.err, expected.err);
  EXPECT_EQ(floppy.get("VESA800.DRV"), "an old VESA driver");
  EXPECT_TRUE(floppy.mtools("mattrib -i " + floppy.image() + " ::VESA800.DRV | grep -q 'R *::/'"))
      << "the file lost its read-only attribute";
  EXPECT_EQ(floppy.get("VGAHIRES.DRV"), posix.file("VGAHIRES.DRV"));
  for (const char* name : run_inputs::all) EXPECT_EQ(floppy.get(name), posix.file(name)) << name;
  std::set<std::string> wanted = {"VGAHIRES.DRV", "VESA800.DRV"};
  for (const char* name : run_inputs::all) wanted.insert(upper(name));
  EXPECT_EQ(floppy.names(), wanted);
}

// The report redirected into an output's name (HIRESGEN > VGAHIRES.LGO):
// the file it goes into is the one under that name, so nothing is made,
// where the run would delete it while DOS still writes the report into its
// clusters; the message is on the screen, the file holds nothing.
struct ReportCase {
  const char* what;
  Emulator emulator;
  const char* name;
  bool on_floppy;  // on a FAT floppy image of DOSBox-X's own, else over the directory
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

class EmulatorReportIntoAnOutputTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(EmulatorReportIntoAnOutputTest, IsRefusedWithNothingMade) {
  const ReportCase& c = GetParam();
  const std::string said = std::string("Standard output goes into ") + c.name + ", an output: nothing is made.\r\n";
  std::set<std::string> wanted = {c.name};
  for (const char* name : run_inputs::all) wanted.insert(upper(name));
  Scratch inputs;
  inputs.all_inputs();
  Result got;
  if (c.on_floppy) {
    NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
    const Floppy floppy(1440);
    inputs_onto(floppy, inputs);
    got = floppy.run(c.name);
    EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
    EXPECT_EQ(floppy.names(), wanted);
    EXPECT_EQ(floppy.get(c.name), "");
    for (const char* name : run_inputs::all) EXPECT_EQ(floppy.get(name), inputs.file(name)) << name;
  } else {
    Scratch dir;
    dir.all_inputs();
    got = run_dos(dir, {c.emulator, "", "", "", "", c.name});
    std::set<std::string> names;
    for (const auto& [name, bytes] : snapshot(dir.path())) names.insert(name);
    EXPECT_EQ(names, wanted);
    EXPECT_EQ(dir.file(c.name), "");
  }
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, said);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorReportIntoAnOutputTest,
    ::testing::Values(ReportCase{"dosbox_x_into_vgahires_lgo", Emulator::dosbox_x, "VGAHIRES.LGO", false},
                      ReportCase{"dosbox_into_vgasetup_exe", Emulator::dosbox, "VGASETUP.EXE", false},
                      ReportCase{"dosbox_x_floppy_into_vgahires_drv", Emulator::dosbox_x, "VGAHIRES.DRV", true}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
