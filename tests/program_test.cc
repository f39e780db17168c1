// The program itself, run in fresh directories: exit status, both streams
// byte for byte, and every file afterwards. The expected files and lines are
// the synthetic inputs under the plain scan of the compiled tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <string>

#include "tests/fixtures.h"
#include "tests/output_names.h"
#include "tests/hex.h"

namespace {

using namespace fixtures;

const std::set<std::string> input_names = {"EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo"};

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
  d.input("EGAHIRES.EXE", from_hex("60 6D"));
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

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        Fault{"no_driver", [](Scratch& d) { d.remove("EGAHIRES.DRV"); },
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"drv_directory_and_no_exe", [](Scratch& d) { d.directory("EGAHIRES.DRV"); },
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
        Fault{"companion_read_error", [](Scratch& d) { d.link("egahires.lgo", "/proc/self/mem"); },
              "Could not read egahires.lgo.\r\n", after_all_jobs, with(derived, {"vgahires.grb", "vgahires.lgo"})},
        Fault{"driver_disk_full", [](Scratch& d) { d.link("VGAHIRES.DRV", "/dev/full"); },
              "Could not write to VGAHIRES.DRV.\r\n", after_vga_job, {"VGAHIRES.DRV"}},
        Fault{"setup_disk_full", [](Scratch& d) { d.link("vgasetup.exe", "/dev/full"); },
              "Could not write to VGASETUP.EXE.\r\n", after_all_jobs, derived},
        Fault{"copy_disk_full", [](Scratch& d) { d.link("vesa800.lgo", "/dev/full"); },
              "Could not write to vesa800.lgo.\r\n", after_all_jobs, with(derived, copies)},
        Fault{"driver_output_is_a_directory", [](Scratch& d) { d.directory("VESA800.DRV"); },
              "Cannot open VESA800.DRV for write.\r\n", after_driver_jobs, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"setup_output_is_a_directory", [](Scratch& d) { d.directory("vgasetup.exe"); },
              "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs, derived},
        Fault{"copy_output_is_a_directory", [](Scratch& d) { d.directory("vgahires.grb"); },
              "Cannot open vgahires.grb\r\n", after_all_jobs, with(derived, {"vgahires.grb"})}),
    [](const auto& info) { return std::string(info.param.what); });

// An output name that stands for an input's file, through a hard or a
// symbolic link, is refused before anything is written; Scratch checks
// that every input is as it was.
struct SameFile {
  std::string name;
  std::string output, output_shown;
  std::string input, input_shown;
  bool symbolic;
};

void PrintTo(const SameFile& c, std::ostream* os) { *os << c.name; }

std::vector<SameFile> same_file_cases() {
  const std::pair<const char*, const char*> inputs[] = {
      {"EGAHIRES.DRV", "EGAHIRES.DRV"}, {"setup.exe", "setup.exe"}, {"egahires.grb", "egahires.grb"},
      {"EGAHIRES.EXE", "EGAHIRES.EXE"},  // not read: the .DRV is there
  };
  std::vector<SameFile> cases;
  for (const OutputKind& o : output_kinds)
    for (const auto& [input, shown] : inputs)
      for (const bool symbolic : {false, true}) {
        std::string name = std::string(o.name) + "_" + input + (symbolic ? "_symbolic" : "_hard");
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        cases.push_back({name, o.name, o.shown, input, shown, symbolic});
      }
  return cases;
}

class SameFileTest : public ::testing::TestWithParam<SameFile> {};

TEST_P(SameFileTest, OutputThatIsAnInputIsRefused) {
  const SameFile& c = GetParam();
  const OutputKind& kind = *std::find_if(std::begin(output_kinds), std::end(output_kinds),
                                         [&](const OutputKind& k) { return c.output == k.name; });
  Scratch d;
  d.all_inputs();
  d.input("EGAHIRES.EXE", "an unread driver");
  if (c.symbolic) {
    d.link(c.output, c.input.c_str());
  } else {
    d.hard_link(c.output, c.input);
  }
  const Result r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.output_shown + " is the same file as " + c.input_shown + ".\r\n");
  EXPECT_EQ(r.out, first_lines(kind.out_lines));
  std::set<std::string> made = d.listing();
  for (const std::string& name : with(input_names, {"EGAHIRES.EXE"})) made.erase(name);
  EXPECT_EQ(made, with(kind.made_before, {c.output}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SameFileTest, ::testing::ValuesIn(same_file_cases()),
                         [](const auto& info) { return info.param.name; });

// A link to nothing is not written through: otherwise VGAHIRES.EXE linked
// to EGAHIRES.DRV would make an EGA driver that the VESA job then reads.
TEST(ProgramTest, LinkToNothingIsNotWrittenThrough) {
  struct Row {
    const char* link;
    const char* target;
    bool exe_only;
    std::string err;
    int out_lines;
  };
  const Row rows[] = {
      {"VGAHIRES.DRV", "nowhere/VGAHIRES.DRV", false, "Cannot open VGAHIRES.DRV for write.\r\n", after_vga_job},
      {"VGAHIRES.EXE", "EGAHIRES.DRV", true, "Cannot open VGAHIRES.EXE for write.\r\n", after_vga_job},
      {"vgahires.grb", "gone.grb", false, "Cannot open vgahires.grb\r\n", after_all_jobs},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    if (row.exe_only) {
      d.remove("EGAHIRES.DRV");
      d.input("EGAHIRES.EXE", driver.ega);
    }
    d.link(row.link, row.target);
    const Result r = d.run();
    EXPECT_EQ(r.status, 1) << row.link;
    EXPECT_EQ(r.err, row.err);
    std::string out = first_lines(row.out_lines);
    if (row.exe_only) out.replace(out.find("VGAHIRES.DRV from EGAHIRES.DRV"), 30, "VGAHIRES.EXE from EGAHIRES.EXE");
    EXPECT_EQ(r.out, out);
    EXPECT_FALSE(fs::exists(d.path() / row.target)) << "the link was written through";
    EXPECT_FALSE(fs::exists(d.path() / row.link)) << "the link now leads somewhere";
  }
}

// Run, let a de-duplicator hard-link each copy to its source, run again:
// the second run refuses, and Scratch finds the companion files intact.
TEST(ProgramTest, CopiesLinkedToTheirSourcesAfterARun) {
  Scratch d;
  d.all_inputs();
  ASSERT_EQ(d.run().status, 0);
  for (const char* copy : {"vgahires.grb", "vesa800.grb"}) d.hard_link(copy, "egahires.grb");
  for (const char* copy : {"vgahires.lgo", "vesa800.lgo"}) d.hard_link(copy, "egahires.lgo");
  const Result r = d.run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vgahires.grb is the same file as egahires.grb.\r\n");
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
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

TEST(ProgramTest, PipeWithNoReaderEndsTheRunBySigpipe) {
  Scratch d;
  d.all_inputs();
  const Result r = d.run({}, Stdout::broken_pipe_default);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(d.listing().count("VESA800.DRV"), 0u) << "the run went on after its first line";
}

// A closed standard stream gives its descriptor to no file. The copy to
// vgahires.grb, a FIFO, waits for a reader with its source open; then the
// three standard descriptors are looked at. The test's end of the FIFO
// never blocks, so a program that does not start fails the test, not hangs it.
TEST(ProgramTest, ClosedStandardStreamsAreTakenByNoFile) {
  Scratch d;
  d.all_inputs();
  const fs::path fifo = d.path() / "vgahires.grb";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> no_args;
  const std::vector<char*> argv = command_line(no_args);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(d.path().c_str()) != 0) _exit(127);
    for (int fd = 0; fd < 64; ++fd) close(fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  auto target = [&](int fd) {
    std::error_code ec;
    return fs::read_symlink(fds + std::to_string(fd), ec).string();
  };
  bool source_open = false;
  for (int tries = 0; tries < 1000 && !source_open; ++tries) {
    for (int fd = 0; fd < 8; ++fd) source_open = source_open || target(fd).find("egahires.grb") != std::string::npos;
    if (!source_open) usleep(5000);
  }
  EXPECT_TRUE(source_open) << "the copy never opened its source";
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(target(fd), "/dev/null") << "descriptor " << fd;
  // Read until the writer closes; a writer that never comes, or stops
  // writing, ends the wait after ten seconds.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(reader, 0) << "the FIFO cannot be read";
  bool ended = false;
  for (pollfd p{reader, POLLIN, 0}; reader >= 0 && !ended && poll(&p, 1, 10000) > 0;) {
    char buffer[64];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    ended = n == 0 || (n < 0 && errno != EAGAIN);
  }
  if (reader >= 0) close(reader);
  EXPECT_TRUE(ended) << "the program never wrote its copy to the end";
  if (!ended) kill(pid, SIGKILL);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_EQ(WEXITSTATUS(wstatus), 1) << "standard output was closed";
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
}

}  // namespace
