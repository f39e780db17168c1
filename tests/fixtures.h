// Synthetic input files, the bytes the program must make of them, and a
// scratch directory to run a build of the program in.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hex.h"
#include "testing/plain_scan.h"

namespace fixtures {

namespace fs = std::filesystem;

// label, EGA pattern, VGA replacement (null: not in the VGA set), VESA replacement
struct Rule {
  const char* label;
  const char* ega;
  const char* vga;
  const char* vesa;
};

inline const Rule driver_rules[] = {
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

// label, pattern, replacement
struct TextRule {
  const char* label;
  std::string pattern, replacement;
};

inline const TextRule setup_rules[] = {
    {"driver name", "EGAHIRES.DRV", "VGAHIRES.DRV"},
    {"driver name", "EGAHIRES.EXE", "VGAHIRES.EXE"},
    {"driver desc", "EGA (more than 64K)", std::string("VGA 640x480\0_______", 19)},
    {"driver name", "EGAHIBW.DRV", "VESA800.DRV"},
    {"driver name", "EGAHIBW.EXE", "VESA800.EXE"},
    {"driver desc", "EGA with Enhanced Color Display (", std::string("VESA 800x600\0____________________", 33)},
};

// A driver that holds each EGA pattern once, NOP filler between them, and
// what the two jobs must make of it and say about it.
struct Driver {
  std::string ega, vga, vesa, vga_report, vesa_report;
  Driver() {
    const std::string nops = from_hex("90 90 90");
    for (const Rule& r : driver_rules) {
      ega += nops;
      vga += nops;
      vesa += nops;
      vga_report += r.vga ? report_line(r.label, vga.size()) : "";
      vesa_report += report_line(r.label, vesa.size());
      ega += from_hex(r.ega);
      vga += from_hex(r.vga ? r.vga : r.ega);
      vesa += from_hex(r.vesa);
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
    for (const TextRule& r : setup_rules) {
      in += zero;
      out += zero;
      report += report_line(r.label, in.size());
      in += r.pattern;
      out += r.replacement;
    }
    in += "640x350)" + zero;
    out += "640x350)" + zero;
  }
};

inline const Driver driver;
inline const Setup setup;
inline const std::string grb = from_hex("FF 0D 0A 1A 00 0D 0D 0A 0A FF 1A 1A 41");
inline const std::string lgo = from_hex("1A FF 0A 0D") + "logo";

inline const std::string full_out = "Creating VGAHIRES.DRV from EGAHIRES.DRV:\r\n" + driver.vga_report +
                             "Creating VESA800.DRV from EGAHIRES.DRV:\r\n" + driver.vesa_report +
                             "Creating VGASETUP.EXE from SETUP.EXE:\r\n" + setup.report;

// The first n lines of the complete run's standard output.
inline std::string first_lines(int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = full_out.find('\n', end) + 1;
  return full_out.substr(0, end);
}

// The program's command line, the POSIX program under the cross build's
// emulator where there is one, with args after it; args outlive it.
inline std::vector<char*> command_line(std::vector<std::string>& args) {
  static const char* const program[] = {HIRESGEN_COMMAND};
  std::vector<char*> argv;
  for (const char* word : program) argv.push_back(const_cast<char*>(word));
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

struct Result {
  int status = -1;  // -1 when a signal ended the program
  int signal = 0;
  std::string out, err;
};

enum class Stdout { file, merged, dev_full, closed, broken_pipe, broken_pipe_default };

inline std::string read_file(const fs::path& path) {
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
  void hard_link(const std::string& name, const std::string& target) {
    remove(name);
    fs::create_hard_link(dir_ / target, dir_ / name);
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
  const fs::path& path() const { return dir_; }
  std::string file(const std::string& name) const { return read_file(dir_ / name); }
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }

  // Runs the POSIX program here, with standard output as stdout says: a
  // file of its own, the file of standard error (both come back in out, in
  // the order written), /dev/full, closed, or a pipe whose reader has gone,
  // with SIGPIPE ignored or left to its default.
  Result run(std::vector<std::string> args = {}, Stdout stdout_is = Stdout::file,
             bool stdin_closed = false) const {
    const std::string out_path = dir_.string() + ".out", err_path = dir_.string() + ".err";
    const std::vector<char*> argv = command_line(args);
    int pipe_ends[2] = {-1, -1};
    if (stdout_is == Stdout::broken_pipe || stdout_is == Stdout::broken_pipe_default) {
      if (pipe(pipe_ends) != 0) std::abort();
      close(pipe_ends[0]);  // the reader is gone before the program can write
    }
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      std::FILE* out = std::fopen(out_path.c_str(), "wb");
      const bool merged = stdout_is == Stdout::merged;
      std::FILE* err = merged ? out : std::fopen(err_path.c_str(), "wb");
      if (out == nullptr || err == nullptr) _exit(127);
      dup2(fileno(err), 2);
      switch (stdout_is) {
        case Stdout::file:
        case Stdout::merged: dup2(fileno(out), 1); break;
        case Stdout::dev_full: dup2(open("/dev/full", O_WRONLY), 1); break;
        case Stdout::closed: close(1); break;
        case Stdout::broken_pipe:
        case Stdout::broken_pipe_default:
          // Set either way: whoever runs the tests may have left it ignored.
          signal(SIGPIPE, stdout_is == Stdout::broken_pipe ? SIG_IGN : SIG_DFL);
          dup2(pipe_ends[1], 1);
          close(pipe_ends[1]);
          break;
      }
      if (stdin_closed) close(0);
      // Only the standard streams go with the program.
      for (int fd = 3; fd < 64; ++fd) close(fd);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (pipe_ends[1] >= 0) close(pipe_ends[1]);
    Result r;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    r.out = read_file(out_path);
    if (stdout_is != Stdout::merged) r.err = read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return r;
  }

 private:
  fs::path dir_;
  std::map<std::string, std::string> inputs_;
};

}  // namespace fixtures
