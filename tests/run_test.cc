// The program itself, run in fresh directories: exit status, both streams
// byte for byte, and every file afterwards. The expected bytes are written
// out here, apart from the program's own tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hex.h"

namespace fs = std::filesystem;

namespace {

// label, EGA pattern, VGA replacement (null: not in the VGA set), VESA replacement
struct Rule {
  const char* label;
  const char* ega;
  const char* vga;
  const char* vesa;
};

const Rule driver_rules[] = {
    {"mode set", "CD 10 AA B8 10 00 CD 10 B8 00 0F CD 10 3C 10", "CD 10 AA B8 12 00 CD 10 B8 00 0F CD 10 3C 12",
     "CD 10 AA B8 6A 00 CD 10 B8 00 0F CD 10 3C 6A"},
    {"resolution A", "00 A0 80 02 5E 01 50 00", "00 A0 80 02 E0 01 50 00", "00 A0 20 03 58 02 64 00"},
    {"resolution B", "F0 00 AF 00 80 02 5E 01", "F0 00 F0 00 80 02 E0 01", "F0 00 F0 00 20 03 58 02"},
    {"resolution B PE", "F5 00 AA 00 80 02 5E 01", "F5 00 F5 00 80 02 E0 01", "F5 00 F5 00 20 03 58 02"},
    {"resolution C", "81 E9 5E 01", "81 E9 E0 01", "81 E9 58 02"},
    {"x resolution A", "B8 47 00", nullptr, "B8 5B 00"},
    {"x resolution B", "B8 4B 00", nullptr, "B8 5F 00"},
    {"x resolution C", "83 E9 50", nullptr, "83 E9 64"},
    {"concat", "03 C0 03 C0 03 C0 03 C0 03 F0", nullptr, "52 BA 64 00 F7 E2 5A 03 F0 C3"},
    {"plane size A", "60 6D", "00 96", "60 EA"},
    {"plane size B", "00 6E", "A0 96", "28 EB"},
    {"driver title", "45 47 41 20 28 6D 6F 72 65 20 74 68 61 6E 20 36 34 4B 29",
     "56 47 41 20 36 34 30 78 34 38 30 00 5F 5F 5F 5F 5F 5F 5F",
     "56 45 53 41 20 38 30 30 78 36 30 30 00 5F 5F 5F 5F 5F 5F"},
};

const std::pair<std::string, std::string> setup_rules[] = {
    {"EGAHIRES.DRV", "VGAHIRES.DRV"},
    {"EGAHIRES.EXE", "VGAHIRES.EXE"},
    {"EGA (more than 64K)", std::string("VGA 640x480\0_______", 19)},
    {"EGAHIBW.DRV", "VESA800.DRV"},
    {"EGAHIBW.EXE", "VESA800.EXE"},
    {"EGA with Enhanced Color Display (", std::string("VESA 800x600\0____________________", 33)},
};

std::string report(const char* label, std::size_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Patching %s at %04zx\r\n", label, offset);
  return line;
}

// A driver that holds each EGA pattern once, NOP filler between them, and
// what the two jobs must make of it and say about it.
struct Driver {
  std::string ega, vga, vesa, vga_report, vesa_report;
  Driver() {
    const std::string nops = hex("90 90 90");
    for (const Rule& r : driver_rules) {
      ega += nops;
      vga += nops;
      vesa += nops;
      vga_report += r.vga ? report(r.label, vga.size()) : "";
      vesa_report += report(r.label, vesa.size());
      ega += hex(r.ega);
      vga += hex(r.vga ? r.vga : r.ega);
      vesa += hex(r.vesa);
    }
    ega += nops;
    vga += nops;
    vesa += nops;
  }
};

struct Setup {
  std::string in, out, report;
  Setup() {
    const std::string zero(1, '\0');
    for (const auto& [pattern, replacement] : setup_rules) {
      in += zero;
      out += zero;
      report += ::report(pattern[0] == 'E' && pattern[3] == 'H' ? "driver name" : "driver desc", in.size());
      in += pattern;
      out += replacement;
    }
    in += "640x350)" + zero;
    out += "640x350)" + zero;
  }
};

const Driver driver;
const Setup setup;
const std::string grb = hex("FF 0D 0A 1A 00 0D 0D 0A 0A FF 1A 1A 41");
const std::string lgo = hex("1A FF 0A 0D") + "logo";

const std::string full_out = "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\n" + driver.vga_report +
                             "Creating VESA800.DRV from EGAHIRES.DRV:\r\n" + driver.vesa_report +
                             "Creating VGASETUP.EXE from SETUP.EXE:\r\n" + setup.report;

// The first n lines of the complete run's standard output.
std::string first_lines(int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = full_out.find('\n', end) + 1;
  return full_out.substr(0, end);
}

struct Result {
  int status = -1;
  std::string out, err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh directory to run the program in; the inputs put there are checked
// unchanged when it goes.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/hiresgen-test-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir_ = tmpl;
  }
  ~Scratch() {
    for (const auto& [name, bytes] : inputs_) EXPECT_EQ(read_file(dir_ / name), bytes) << name << " was modified";
    fs::remove_all(dir_);
  }

  void input(const std::string& name, const std::string& bytes) {
    put(name, bytes);
    inputs_[name] = bytes;
  }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void remove(const std::string& name) {
    fs::remove(dir_ / name);
    inputs_.erase(name);
  }
  void link(const std::string& name, const char* target) {
    remove(name);
    fs::create_symlink(target, dir_ / name);
  }
  void directory(const std::string& name) {
    remove(name);
    fs::create_directory(dir_ / name);
  }
  void all_inputs() {
    input("EGAHIRES.DRV", driver.ega);
    input("setup.exe", setup.in);
    input("egahires.grb", grb);
    input("egahires.lgo", lgo);
  }
  std::string file(const std::string& name) const { return read_file(dir_ / name); }
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }

  // Runs the program here; with merged, both streams go to one file in the
  // order written and come back in out.
  Result run(std::vector<std::string> args = {}, bool merged = false) const {
    const std::string out_path = dir_.string() + ".out", err_path = dir_.string() + ".err";
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      std::FILE* out = std::fopen(out_path.c_str(), "wb");
      std::FILE* err = merged ? out : std::fopen(err_path.c_str(), "wb");
      if (out == nullptr || err == nullptr) _exit(127);
      dup2(fileno(out), 1);
      dup2(fileno(err), 2);
      std::vector<char*> argv{const_cast<char*>(HIRESGEN)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(HIRESGEN, argv.data());
      _exit(127);
    }
    Result r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = read_file(out_path);
    if (!merged) r.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return r;
  }

 private:
  fs::path dir_;
  std::map<std::string, std::string> inputs_;
};

const std::set<std::string> input_names = {"EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo"};
const std::set<std::string> derived = {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe"};
const std::set<std::string> copies = {"vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo"};

std::set<std::string> with(std::set<std::string> names, const std::set<std::string>& more) {
  names.insert(more.begin(), more.end());
  return names;
}

TEST(RunTest, AllInputsMakeEveryFile) {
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

TEST(RunTest, ArgumentsAreIgnored) {
  Scratch d;
  d.all_inputs();
  const Result r = d.run({"--help", "-x", "nonexistent"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa);
}

TEST(RunTest, ExeDriverWhenThereIsNoDrv) {
  Scratch d;
  d.all_inputs();
  d.remove("EGAHIRES.DRV");
  d.input("EGAHIRES.EXE", driver.ega);
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  std::string expected = full_out;
  for (const char* name : {"VGAHIRES", "VESA800"}) {
    const std::string from = std::string("Creating ") + name + ".DRV from EGAHIRES.DRV:";
    const std::string to = std::string("Creating ") + name + ".EXE from EGAHIRES.EXE:";
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(d.file("VGAHIRES.EXE"), driver.vga);
  EXPECT_EQ(d.file("VESA800.EXE"), driver.vesa);
  EXPECT_EQ(d.listing().count("VGAHIRES.DRV") + d.listing().count("VESA800.DRV"), 0u);
}

TEST(RunTest, DrvIsUsedWhenBothArePresent) {
  Scratch d;
  d.all_inputs();
  d.input("EGAHIRES.EXE", hex("60 6D"));
  const Result r = d.run();
  EXPECT_EQ(r.out, full_out);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.listing().count("VGAHIRES.EXE"), 0u);
}

TEST(RunTest, EmptyInputsMakeEmptyOutputs) {
  Scratch d;
  for (const std::string& name : input_names) d.input(name, "");
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\nCreating VESA800.DRV from EGAHIRES.DRV:\r\n"
            "Creating VGASETUP.EXE from SETUP.EXE:\r\n");
  for (const std::string& name : with(derived, copies)) EXPECT_EQ(d.file(name), "") << name;
}

TEST(RunTest, ExistingOutputsAreOverwrittenToTheInputsLength) {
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

TEST(RunTest, InputOfExactlyTheImageSize) {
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
TEST(RunTest, NamesMatchWithoutRegardToCase) {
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

TEST(RunTest, TheExactNameWinsThenTheFirstInByteOrder) {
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

TEST(RunTest, StreamsKeepTheirOrderWhenMerged) {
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

template <typename F>
std::function<void(Scratch&)> arrange(F f) {
  return f;
}

const int all_lines = 29;

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        Fault{"no_driver", arrange([](Scratch& d) { d.remove("EGAHIRES.DRV"); }),
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"drv_directory_and_no_exe", arrange([](Scratch& d) { d.directory("EGAHIRES.DRV"); }),
              "Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\r\n", 0, {}},
        Fault{"no_setup", arrange([](Scratch& d) { d.remove("setup.exe"); }),
              "Cannot open SETUP.EXE for read.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"no_grb", arrange([](Scratch& d) { d.remove("egahires.grb"); }), "Cannot open egahires.grb\r\n",
              all_lines, derived},
        Fault{"grb_is_a_directory", arrange([](Scratch& d) { d.directory("egahires.grb"); }),
              "Cannot open egahires.grb\r\n", all_lines, derived},
        Fault{"no_lgo", arrange([](Scratch& d) { d.remove("egahires.lgo"); }), "Cannot open egahires.lgo\r\n",
              all_lines, with(derived, {"vgahires.grb"})},
        Fault{"driver_larger_than_the_image", arrange([](Scratch& d) { d.input("EGAHIRES.DRV", std::string(40001, 'x')); }),
              "EGAHIRES.DRV is larger than 40000 bytes.\r\n", 0, {}},
        Fault{"setup_larger_than_the_image", arrange([](Scratch& d) { d.input("setup.exe", std::string(65536, 'x')); }),
              "SETUP.EXE is larger than 40000 bytes.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"driver_read_error", arrange([](Scratch& d) { d.link("EGAHIRES.DRV", "/proc/self/mem"); }),
              "Could not read EGAHIRES.DRV.\r\n", 0, {}},
        Fault{"setup_read_error", arrange([](Scratch& d) { d.link("setup.exe", "/proc/self/mem"); }),
              "Could not read SETUP.EXE.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"companion_read_error", arrange([](Scratch& d) { d.link("egahires.lgo", "/proc/self/mem"); }),
              "Could not read egahires.lgo.\r\n", all_lines, with(derived, {"vgahires.grb", "vgahires.lgo"})},
        Fault{"driver_disk_full", arrange([](Scratch& d) { d.link("VGAHIRES.DRV", "/dev/full"); }),
              "Could not write to VGAHIRES.DRV.\r\n", 9, {"VGAHIRES.DRV"}},
        Fault{"setup_disk_full", arrange([](Scratch& d) { d.link("vgasetup.exe", "/dev/full"); }),
              "Could not write to VGASETUP.EXE.\r\n", all_lines, derived},
        Fault{"copy_disk_full", arrange([](Scratch& d) { d.link("vesa800.lgo", "/dev/full"); }),
              "Could not write to vesa800.lgo.\r\n", all_lines, with(derived, copies)},
        Fault{"driver_output_is_a_directory", arrange([](Scratch& d) { d.directory("VESA800.DRV"); }),
              "Cannot open VESA800.DRV for write.\r\n", 22, {"VGAHIRES.DRV", "VESA800.DRV"}},
        Fault{"setup_output_is_a_directory", arrange([](Scratch& d) { d.directory("vgasetup.exe"); }),
              "Cannot open VGASETUP.EXE for write.\r\n", all_lines, derived},
        Fault{"copy_output_is_a_directory", arrange([](Scratch& d) { d.directory("vgahires.grb"); }),
              "Cannot open vgahires.grb\r\n", all_lines, with(derived, {"vgahires.grb"})}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RunTest, DirectoryUnderTheDrvNameFallsBackToTheExe) {
  Scratch d;
  d.all_inputs();
  d.directory("EGAHIRES.DRV");
  d.input("EGAHIRES.EXE", driver.ega);
  const Result r = d.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 42), "Creating VGAHIRES.EXE from EGAHIRES.EXE:\r\n");
  EXPECT_EQ(d.file("VESA800.EXE"), driver.vesa);
}

}  // namespace
