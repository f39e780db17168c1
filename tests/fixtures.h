// Synthetic input files, the bytes the program must make of them, and a
// scratch directory to run a build of the program in. The inputs and the
// expected bytes come from the compiled tables; what those tables hold is
// checked, decoded, by the patch sets' unit tests.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "patchsets/patchsets.h"
#include "testing/plain_scan.h"
#include "testing/synthetic_inputs.h"
#include "tests/hex.h"

namespace fixtures {

namespace fs = std::filesystem;

// Applies set to bytes as the patcher's rule states it, and appends the
// lines the program prints for it to report.
inline std::string patched(std::string bytes, const PatchSet& set, std::string& report) {
  plain_scan(reinterpret_cast<u8*>(bytes.data()), bytes.size(), set, &report);
  return bytes;
}

// A driver that holds each EGA pattern once, NOP filler between them, and
// what the two jobs must make of it and say about it. The reports come
// first, as the patched images fill them.
struct Driver {
  std::string ega = synthetic::driver("", 3);
  std::string vga_report, vesa_report;
  std::string vga = patched(ega, vga_driver_set, vga_report);
  std::string vesa = patched(ega, vesa_driver_set, vesa_report);
};

struct Setup {
  std::string in = synthetic::setup("");
  std::string report;
  std::string out = patched(in, setup_set, report);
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

// How many lines of the complete run's standard output stand before text,
// which must be in it.
inline int lines_before(const std::string& text) {
  const std::size_t at = full_out.find(text);
  if (at == std::string::npos) std::abort();
  return static_cast<int>(std::count(full_out.begin(), full_out.begin() + at, '\n'));
}

// The lines printed by the time each conversion job is done: what a later
// failure leaves on standard output.
inline const int after_vga_job = lines_before("Creating VESA800.");
inline const int after_driver_jobs = lines_before("Creating VGASETUP.");
inline const int after_all_jobs = static_cast<int>(std::count(full_out.begin(), full_out.end(), '\n'));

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
