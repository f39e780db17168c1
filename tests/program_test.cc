// The program itself, run in fresh directories: exit status, both streams
// byte for byte, and every file afterwards. The expected files and lines are
// the synthetic inputs under the plain scan of the compiled tables.
//
// Here: names in any case, closed and broken standard output, and the usage
// and the version, which touch no file, among words the program ignores.
// Every program test, and every DOSBox and emulator test, starts the
// program through the one launcher, Running in tests/fixtures.h, which
// kills a program still running after ten seconds (Launch::seconds; longer
// for DOSBox and the emulators' runner, which Launch::instead starts in the
// program's place) and fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <string>

#include "tests/fixtures.h"
#include "tests/output_names.h"
#include "tests/hex.h"

namespace {

using namespace fixtures;

const std::set<std::string> input_names(std::begin(run_inputs::all), std::end(run_inputs::all));

// The first count spellings of name, by which of its letters are capitals.
std::set<std::string> spellings(const std::string& name, unsigned count) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(name[i]))) letters.push_back(i);
  std::set<std::string> all;
  for (unsigned mask = 0; mask < count; ++mask) {
    std::string spelt = name;
    for (std::size_t k = 0; k < letters.size(); ++k)
      if ((mask >> k) & 1) spelt[letters[k]] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelt[letters[k]])));
    all.insert(spelt);
  }
  return all;
}

// The first count of the names an earlier version moved old files aside
// to, which are no names of this one's.
std::set<std::string> aside_names(unsigned count) {
  std::set<std::string> all;
  for (unsigned k = 0; k < count; ++k)
    all.insert(std::string("HIRESGEN.~") + static_cast<char>('0' + k / 10) + static_cast<char>('0' + k % 10));
  return all;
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
  // Each entry of each set matched once: the run reaches every one.
  std::size_t patching = 0;
  for (std::size_t at = full_out.find("Patching "); at != std::string::npos; at = full_out.find("Patching ", at + 1))
    ++patching;
  EXPECT_EQ(patching, vga_driver_set.count + vesa_driver_set.count + setup_set.count);
}

// Words that only look like the usage's or the version's are ignored.
// Ten names an earlier version left stand aside and stay, and an output
// under sixteen spellings has each moved aside: the run is whole.
TEST(ProgramTest, AsideNamesAndSpellingsUpToTheMostServe) {
  struct Row {
    const char* what;
    unsigned taken;  // names an earlier version left
    unsigned spelt;  // spellings of an old vesa800.lgo
  };
  for (const Row& row : {Row{"ten aside names taken", 10, 1}, Row{"sixteen spellings of a copy", 0, 16}}) {
    Scratch d;
    d.all_inputs();
    for (const std::string& name : spellings("vesa800.lgo", row.spelt)) d.put(name, "an old " + name);
    for (const std::string& name : aside_names(row.taken)) d.input(name, "left by a run that was cut short");
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << row.what;
    EXPECT_EQ(r.err, "") << row.what;
    EXPECT_EQ(d.file("vesa800.lgo"), lgo) << row.what;
    EXPECT_EQ(d.listing(), with(with(with(input_names, derived), copies), aside_names(row.taken))) << row.what;
  }
}

// Leftovers under an output's own names, as a run cut short leaves them,
// never block a run: once the output stands whole they are removed, which
// is said in one line after that output's report, and where they take
// every one of its names they go first. Names of the program's own for
// another output wait for that output; names of an earlier version's
// (HIRESGEN.~00) are no leftovers and stay.
TEST(ProgramTest, LeftoversGoOnceTheirOutputStands) {
  const auto removed = [](const char* shown) {
    return std::string("Removed what a run cut short left of ") + shown + ".\r\n";
  };
  std::vector<std::string> every_setup_name;
  for (const char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
    every_setup_name.push_back(std::string("VGASETUP.~E") + c);
  struct Row {
    const char* what;
    std::vector<std::string> left;
    std::string out;
  };
  const Row rows[] = {
      {"two of the setup program's", {"VGASETUP.~E0", "VGASETUP.~E3"}, full_out + removed("VGASETUP.EXE")},
      {"every name of the setup program's own", every_setup_name, full_out + removed("VGASETUP.EXE")},
      {"one of each driver's, in any case, and one of the last copy's",
       {"vgahires.~d1", "VESA800.~D0", "VESA800.~L2"},
       first_lines(after_vga_job) + removed("VGAHIRES.DRV") +
           full_out.substr(first_lines(after_vga_job).size(),
                           first_lines(after_driver_jobs).size() - first_lines(after_vga_job).size()) +
           removed("VESA800.DRV") + full_out.substr(first_lines(after_driver_jobs).size()) + removed("vesa800.lgo")},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    d.put("vgasetup.exe", "an old vgasetup.exe");
    for (const std::string& name : row.left) d.put(name, "left by a run cut short");
    d.input("HIRESGEN.~00", "left by an earlier version");
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << row.what;
    EXPECT_EQ(r.err, "") << row.what;
    EXPECT_EQ(r.out, row.out) << row.what;
    EXPECT_EQ(d.listing(), with(with(with(input_names, derived), copies), {"HIRESGEN.~00"})) << row.what;
  }
}

TEST(ProgramTest, ArgumentsAreIgnored) {
  Scratch d;
  d.all_inputs();
  const Result r = d.run({"-x", "nonexistent", "--helpme", "-H", "-v", "/", "--", ""});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
}

// --help, -h and /? print the usage, --version and -V the changelog's
// version, wherever they stand among ignored words; the first of them
// decides. In a directory that holds every input, nothing is made.
TEST(ProgramTest, UsageAndVersionTouchNoFile) {
  const std::string version = "hiresgen " HIRESGEN_VERSION "\r\n";
  Scratch first;
  first.all_inputs();
  const std::string usage = first.run({"--help"}).out;
  EXPECT_EQ(usage.rfind("Usage: hiresgen", 0), 0u) << usage;
  struct Row {
    std::vector<std::string> args;
    const std::string& out;
  };
  const Row rows[] = {
      {{"-h"}, usage},
      {{"/?"}, usage},
      {{"x", "--help", "-V"}, usage},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"-x", "-V", "/?"}, version},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    const Result r = d.run(row.args);
    EXPECT_EQ(r.status, 0) << row.args[0];
    EXPECT_EQ(r.out, row.out) << row.args[0];
    EXPECT_EQ(r.err, "") << row.args[0];
    EXPECT_EQ(d.listing(), input_names) << row.args[0];
  }
  // A usage that cannot be written fails as a lost report does.
  Scratch d;
  const Result lost = d.run({"--help"}, Stdout::dev_full);
  EXPECT_EQ(lost.status, 1);
  EXPECT_EQ(lost.err, "Could not write to standard output.\r\n");
  EXPECT_EQ(d.listing(), std::set<std::string>());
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
  d.input("EGAHIRES.EXE", from_hex("60 6D"));
  const Result r = d.run();
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.listing().count("VGAHIRES.EXE"), 0u);
}

// An empty input holds no pattern: each block is followed, on standard
// error, by the line that says its file is a plain copy.
TEST(ProgramTest, EmptyInputsMakeEmptyOutputs) {
  Scratch d;
  for (const std::string& name : input_names) d.input(name, "");
  const Result r = d.run({}, Stdout::merged);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nNo pattern found in EGAHIRES.DRV: VGAHIRES.DRV is a plain copy.\r\n"
            "Creating VESA800.DRV from EGAHIRES.DRV:\r\nNo pattern found in EGAHIRES.DRV: VESA800.DRV is a plain copy.\r\n"
            "Creating VGASETUP.EXE from SETUP.EXE:\r\nNo pattern found in SETUP.EXE: VGASETUP.EXE is a plain copy.\r\n");
  for (const std::string& name : with(derived, copies)) EXPECT_EQ(d.file(name), "") << name;

  // Standard error that takes nothing loses those lines, not the run.
  Scratch full;
  for (const std::string& name : input_names) full.input(name, "");
  Launch how;
  how.stderr_into = "/dev/full";
  const Result lost = full.run(how);
  EXPECT_EQ(lost.status, 0);
  EXPECT_EQ(lost.out, "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nCreating VESA800.DRV from EGAHIRES.DRV:\r\n"
                      "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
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
  big.replace(40000 - 2, 2, from_hex("60 6D"));
  d.input("EGAHIRES.DRV", big);
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 73), "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nPatching plane size A at 9c3e\r\n");
  EXPECT_EQ(d.file("VGAHIRES.DRV").size(), 40000u);
  EXPECT_EQ(d.file("VGAHIRES.DRV").substr(40000 - 2), from_hex("00 96"));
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
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
}

TEST(ProgramTest, StreamsKeepTheirOrderWhenMerged) {
  Scratch d;
  d.all_inputs();
  d.remove("setup.exe");
  const Result r = d.run({}, Stdout::merged);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, first_lines(after_driver_jobs) + "Cannot open SETUP.EXE for read.\r\n");
}

// One thing wrong with the directory at a time.
struct Fault {
  const char* what;
  std::function<void(Scratch&)> arrange;
  std::string err;
  int out_lines;               // leading lines of the complete run's output
  std::set<std::string> made;  // outputs that exist afterwards
  std::vector<std::string> shim = {};  // the shim's settings, if it is preloaded
};

void PrintTo(const Fault& c, std::ostream* os) { *os << c.what; }

class FaultTest : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultTest, StopsWithOneMessage) {
  const Fault& f = GetParam();
  Scratch d;
  d.all_inputs();
  f.arrange(d);
  Launch how;
  how.shim = !f.shim.empty();
  how.env = f.shim;
  const Result r = d.run(how);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, f.err);
  EXPECT_EQ(r.out, first_lines(f.out_lines));
  std::set<std::string> after = d.listing();
  for (const std::string& name : with(input_names, {"EGAHIRES.EXE"})) after.erase(name);
  EXPECT_EQ(after, f.made);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        Fault{"no_driver", [](Scratch& d) { d.remove("EGAHIRES.DRV"); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"drv_directory_and_no_exe", [](Scratch& d) { d.directory("EGAHIRES.DRV"); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"drv_link_to_a_directory_and_no_exe", [](Scratch& d) { d.link("EGAHIRES.DRV", ".."); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"no_setup", [](Scratch& d) { d.remove("setup.exe"); },
              "Cannot open SETUP.EXE for read.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"no_grb", [](Scratch& d) { d.remove("egahires.grb"); }, "Cannot open egahires.grb\r\n",
              after_all_jobs, derived},
        Fault{"grb_is_a_directory", [](Scratch& d) { d.directory("egahires.grb"); },
              "Cannot open egahires.grb\r\n", after_all_jobs, derived},
        Fault{"no_lgo", [](Scratch& d) { d.remove("egahires.lgo"); }, "Cannot open egahires.lgo\r\n",
              after_all_jobs, with(derived, {"vgahires.grb"})},
        Fault{"driver_larger_than_the_image", [](Scratch& d) { d.input("EGAHIRES.DRV", std::string(40001, 'x')); },
              "EGAHIRES.DRV is larger than 40000 bytes.\r\n", 0, {}},
        Fault{"setup_larger_than_the_image", [](Scratch& d) { d.input("setup.exe", std::string(65536, 'x')); },
              "SETUP.EXE is larger than 40000 bytes.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"driver_read_error", [](Scratch& d) { d.link("EGAHIRES.DRV", "/proc/self/mem"); },
              "Could not read EGAHIRES.DRV.\r\n", 0, {}},
        Fault{"setup_read_error", [](Scratch& d) { d.link("setup.exe", "/proc/self/mem"); },
              "Could not read SETUP.EXE.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        // A copy cut short is no copy: it goes.
        Fault{"companion_read_error", [](Scratch& d) { d.link("egahires.lgo", "/proc/self/mem"); },
              "Could not read egahires.lgo.\r\n", after_all_jobs, with(derived, {"vgahires.grb"})},
        // An input that is no plain file is refused at once: a FIFO would
        // hold the run, a device fill the disk.
        Fault{"setup_a_fifo",
              [](Scratch& d) {
                d.remove("setup.exe");
                ASSERT_EQ(mkfifo((d.path() / "setup.exe").c_str(), 0600), 0);
              },
              "Cannot open SETUP.EXE for read.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"companion_a_link_to_a_device", [](Scratch& d) { d.link("egahires.grb", "/dev/zero"); },
              "Cannot open egahires.grb\r\n", after_all_jobs, derived},
        // Proven before each output, a link to a FIFO is opened without
        // waiting for a writer.
        Fault{"companion_a_link_to_a_fifo",
              [](Scratch& d) {
                ASSERT_EQ(mkfifo((d.path() / "grb.fifo").c_str(), 0600), 0);
                d.link("egahires.grb", "grb.fifo");
              },
              "Cannot open egahires.grb\r\n", after_all_jobs, with(derived, {"grb.fifo"})},
        // Unlisted, the FIFO is told by its own look.
        Fault{"setup_a_fifo_in_a_directory_that_cannot_be_listed",
              [](Scratch& d) {
                d.remove("setup.exe");
                ASSERT_EQ(mkfifo((d.path() / "setup.exe").c_str(), 0600), 0);
              },
              "Cannot open SETUP.EXE for read.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"},
              {"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)}},
        // And where that look fails too, by a look at what it opens to.
        Fault{"setup_a_fifo_that_cannot_be_listed_or_looked_at",
              [](Scratch& d) {
                d.remove("setup.exe");
                ASSERT_EQ(mkfifo((d.path() / "setup.exe").c_str(), 0600), 0);
              },
              "Cannot open SETUP.EXE for read.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"},
              {"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE), "SHIM_LSTAT_FAILS=setup.exe:" + std::to_string(EIO)}},
        Fault{"driver_a_socket_and_no_exe",
              [](Scratch& d) {
                d.remove("EGAHIRES.DRV");
                const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un at{};
                at.sun_family = AF_UNIX;
                const std::string path = (d.path() / "EGAHIRES.DRV").string();
                ASSERT_LT(path.size(), sizeof at.sun_path);
                memcpy(at.sun_path, path.c_str(), path.size() + 1);
                ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
                close(s);
              },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"driver_output_is_a_directory", [](Scratch& d) { d.directory("VESA800.DRV"); },
              "Cannot open VESA800.DRV for write.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        // The directory refuses the name before the file beside it goes.
        Fault{"driver_output_a_directory_and_a_file",
              [](Scratch& d) {
                d.directory("VESA800.DRV");
                d.put("VESA800.drv", "an old output");
              },
              "Cannot open VESA800.DRV for write.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV", "VESA800.drv"}},
        Fault{"driver_output_a_directory_and_a_file_types_unknown",
              [](Scratch& d) {
                d.directory("VESA800.DRV");
                d.put("VESA800.drv", "an old output");
              },
              "Cannot open VESA800.DRV for write.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV", "VESA800.drv"},
              {"SHIM_UNKNOWN_TYPES=1"}},
        Fault{"setup_output_is_a_directory", [](Scratch& d) { d.directory("vgasetup.exe"); },
              "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs, derived},
        Fault{"copy_output_is_a_directory", [](Scratch& d) { d.directory("vgahires.grb"); },
              "Cannot open vgahires.grb\r\n", after_all_jobs, with(derived, {"vgahires.grb"})},
        // A new file that cannot be made leaves the old one where it stands.
        Fault{"setup_output_create_fails_over_an_old_one",
              [](Scratch& d) { d.put("vgasetup.exe", "an old vgasetup.exe"); },
              "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs, derived,
              {"SHIM_CREATE_FAILS=VGASETUP.~E0:" + std::to_string(EIO)}},
        // Only a create that found something under the name is made again.
        Fault{"setup_output_create_fails_once_over_an_old_one",
              [](Scratch& d) { d.put("vgasetup.exe", "an old vgasetup.exe"); },
              "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs, derived,
              {"SHIM_CREATE_FAILS=VGASETUP.~E0:" + std::to_string(EIO) + ":once"}},
        // An output's name holds at most 16 spellings that can be moved aside.
        Fault{"copy_output_under_17_spellings",
              [](Scratch& d) {
                for (const std::string& name : spellings("vesa800.lgo", 17)) d.put(name, "an old " + name);
              },
              "Cannot open vesa800.lgo\r\n", after_all_jobs,
              with(with(derived, {"vgahires.grb", "vgahires.lgo", "vesa800.grb"}), spellings("vesa800.lgo", 17))},
        // The same where a look at a link to nothing came just before: the
        // spellings past the most that can be moved still refuse the copy.
        Fault{"copy_output_under_17_spellings_beside_a_link_to_nothing",
              [](Scratch& d) {
                d.link("EGAHIRES.EXE", "nowhere");
                for (const std::string& name : spellings("vesa800.lgo", 17)) d.put(name, "an old " + name);
              },
              "Cannot open vesa800.lgo\r\n", after_all_jobs,
              with(with(derived, {"vgahires.grb", "vgahires.lgo", "vesa800.grb"}), spellings("vesa800.lgo", 17))},
        // An input that changed between its open and its last read, cut
        // short or grown by another program, is no input as it stands: its
        // job fails, and a copy goes, what stood under its name put back.
        Fault{"driver_cut_short_while_read",
              [](Scratch& d) { d.keeps("EGAHIRES.DRV", driver.ega.substr(0, 10)); },
              "Could not read EGAHIRES.DRV.\r\n", 0, {}, {"SHIM_RESIZE_AT_READ=EGAHIRES.DRV:10"}},
        Fault{"setup_grown_while_read",
              [](Scratch& d) { d.keeps("setup.exe", setup.in + std::string(1000 - setup.in.size(), '\0')); },
              "Could not read SETUP.EXE.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"},
              {"SHIM_RESIZE_AT_READ=setup.exe:1000"}},
        Fault{"setup_grown_past_the_image_while_read",
              [](Scratch& d) { d.keeps("setup.exe", setup.in + std::string(50000 - setup.in.size(), '\0')); },
              "Could not read SETUP.EXE.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"},
              {"SHIM_RESIZE_AT_READ=setup.exe:50000"}},
        Fault{"companion_cut_short_while_read_over_an_old_copy",
              [](Scratch& d) {
                d.keeps("egahires.grb", grb.substr(0, 5));
                d.put("vgahires.grb", "an old copy");
                d.keeps("vgahires.grb", "an old copy");
              },
              "Could not read egahires.grb.\r\n", after_all_jobs, with(derived, {"vgahires.grb"}),
              {"SHIM_RESIZE_AT_READ=egahires.grb:5"}},
        Fault{"companion_grown_while_read",
              [](Scratch& d) { d.keeps("egahires.lgo", lgo + std::string(100 - lgo.size(), '\0')); },
              "Could not read egahires.lgo.\r\n", after_all_jobs, with(derived, {"vgahires.grb"}),
              {"SHIM_RESIZE_AT_READ=egahires.lgo:100"}},
        // A copy cut short over an old one of another spelling: the new file
        // goes under the spelling it was made as, and the old one comes back.
        Fault{"companion_read_error_over_an_old_copy_spelt_otherwise",
              [](Scratch& d) {
                d.link("egahires.lgo", "/proc/self/mem");
                d.put("VGAHIRES.LGO", "an old copy");
              },
              "Could not read egahires.lgo.\r\n", after_all_jobs, with(derived, {"vgahires.grb", "VGAHIRES.LGO"})}),
    [](const auto& info) { return std::string(info.param.what); });

// Run, let a de-duplicator hard-link each copy to its source, run again:
// the second run makes each copy a file of its own, and Scratch finds the
// companion files intact.
TEST(ProgramTest, CopiesLinkedToTheirSourcesAfterARun) {
  Scratch d;
  d.all_inputs();
  ASSERT_EQ(d.run().status, 0);
  for (const char* copy : {"vgahires.grb", "vesa800.grb"}) d.hard_link(copy, "egahires.grb");
  for (const char* copy : {"vgahires.lgo", "vesa800.lgo"}) d.hard_link(copy, "egahires.lgo");
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
  for (const char* name : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(d.file(name), grb) << name;
  for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(d.file(name), lgo) << name;
}

// A standard output that takes nothing loses the report, never a file.
TEST(ProgramTest, LostStandardOutputFailsTheRunAfterEveryFile) {
  struct Row {
    const char* what;
    Stdout out;
    bool stdin_closed;
  };
  const Row rows[] = {
      {"/dev/full", Stdout::dev_full, false},
      {"closed", Stdout::closed, false},
      {"closed with standard input", Stdout::closed, true},
      {"a pipe with no reader, SIGPIPE ignored", Stdout::broken_pipe, false},
      {"a pipe with no reader, SIGPIPE left to its default", Stdout::broken_pipe_default, false},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    const Result r = d.run({}, row.out, row.stdin_closed);
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.err, "Could not write to standard output.\r\n") << row.what;
    EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga) << row.what;
    EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa) << row.what;
    EXPECT_EQ(d.file("vgasetup.exe"), setup.out) << row.what;
    for (const char* name : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(d.file(name), grb) << row.what;
    for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(d.file(name), lgo) << row.what;
  }
}

// A standard stream that writes into an input's own file, or standard
// error into an old output's, makes the run write nothing and make
// nothing; it says so on the other stream, unless that goes into one too. The
// streams are opened as ">>" and "1<>" open them, which empty nothing.
TEST(ProgramTest, AStandardStreamIntoAnInputMakesNothing) {
  struct Row {
    const char* what;
    const char* out_into;
    const char* err_into;
    const char* hard_link;  // made a hard link to egahires.lgo first, as a de-duplicator does
    std::string out, err;
  };
  const Row rows[] = {
      {"standard output into setup.exe", "setup.exe", nullptr, nullptr, "",
       "Standard output goes into setup.exe, an input: nothing is made.\r\n"},
      {"standard output into another spelling of an input", "EGAHIRES.GRB", nullptr, nullptr, "",
       "Standard output goes into EGAHIRES.GRB, an input: nothing is made.\r\n"},
      {"standard output into an old copy linked to its source", "vesa800.lgo", nullptr, "vesa800.lgo", "",
       "Standard output goes into egahires.lgo, an input: nothing is made.\r\n"},
      // Two inputs of one file: the first in byte order is named.
      {"standard output into a companion the other is a hard link to", "egahires.lgo", nullptr, "egahires.grb", "",
       "Standard output goes into egahires.grb, an input: nothing is made.\r\n"},
      {"standard error into the driver", nullptr, "EGAHIRES.DRV", nullptr,
       "Standard error goes into EGAHIRES.DRV, an input: nothing is made.\r\n", ""},
      {"both into the driver", "EGAHIRES.DRV", "EGAHIRES.DRV", nullptr, "", ""},
      // Standard error into an old copy would lose a failure line with it.
      {"standard error into an old copy", nullptr, "vgahires.lgo", nullptr,
       "Standard error goes into vgahires.lgo, an output: nothing is made.\r\n", ""},
      {"standard output into an input, standard error into an old copy", "setup.exe", "vgahires.lgo", nullptr, "", ""},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    if (std::string(row.what).find("spelling") != std::string::npos) {
      d.remove("egahires.grb");
      d.input("EGAHIRES.GRB", grb);
    }
    if (row.hard_link != nullptr) d.hard_link(row.hard_link, "egahires.lgo");
    // An old copy, which must keep its bytes.
    if (row.err_into != nullptr && std::string(row.err_into) == "vgahires.lgo") {
      d.put("vgahires.lgo", "an old copy");
      d.keeps("vgahires.lgo", "an old copy");
    }
    const std::set<std::string> before = d.listing();
    Launch how;
    if (row.out_into != nullptr) how.stdout_into = row.out_into;
    if (row.err_into != nullptr) how.stderr_into = row.err_into;
    how.into_kept = true;
    const Result r = d.run(how);
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.out, row.out) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(d.listing(), before) << row.what;
  }
}

// A closed standard stream gives its descriptor to no file. The run is
// held once the setup job has opened setup.exe, and meanwhile the three
// standard descriptors are looked at.
TEST(ProgramTest, ClosedStandardStreamsAreTakenByNoFile) {
  Scratch d;
  d.all_inputs();
  Hold hold(d.path());
  Launch how;
  how.stdout_is = Stdout::closed;
  how.stdin_closed = true;
  how.stderr_closed = true;
  how.shim = true;
  how.env = {hold.setting("setup.exe")};
  Running running(d.path(), how);
  const pid_t pid = running.pid();
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  auto target = [&](int fd) {
    std::error_code ec;
    return fs::read_symlink(fds + std::to_string(fd), ec).string();
  };
  const bool held = hold.reached();
  EXPECT_TRUE(held) << "the setup job never opened setup.exe";
  bool source_open = false;
  for (int fd = 0; fd < 8 && held; ++fd) source_open = source_open || target(fd).find("setup.exe") != std::string::npos;
  EXPECT_TRUE(source_open) << "setup.exe is not among the first descriptors";
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(target(fd), "/dev/null") << "descriptor " << fd;
  if (!held) running.kill();
  hold.release();
  EXPECT_EQ(running.wait().status, 1) << "standard output was closed";
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out);
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
}

}  // namespace
