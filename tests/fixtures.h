// Synthetic input files, the bytes the program must make of them, and a
// scratch directory to run a build of the program in. The inputs and the
// expected bytes come from the compiled tables; what those tables hold is
// checked, decoded, by the patch sets' unit tests.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "patchsets/patchsets.h"
#include "run/inputs.h"
#include "harness/plain_scan.h"
#include "harness/synthetic_inputs.h"
#include "tests/hex.h"

extern char** environ;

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

// What starts the program: the cross build's emulator, if any, then the
// program's own file.
inline const char* const command[] = {HIRESGEN_COMMAND};
constexpr std::size_t emulator_words = sizeof command / sizeof command[0] - 1;
inline const char* const program_file = command[emulator_words];

constexpr uid_t nobody = 65534;

// The program and the shim, copied where any user may run them: the build
// tree may be private to the user who built it, and its path may hold a
// space, at which LD_PRELOAD would split the shim's path.
inline const fs::path& copies_dir() {
  static char dir[] = "/tmp/hiresgen-program-XXXXXX";
  static const fs::path path = [] {
    if (mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] { fs::remove_all(dir); });
    fs::copy_file(program_file, fs::path(dir) / "hiresgen");
    fs::copy_file(PROGRAM_SHIM, fs::path(dir) / "program_shim.so");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return fs::path(dir);
  }();
  return path;
}

inline std::string program_anyone_runs() { return (copies_dir() / "hiresgen").string(); }
inline std::string shim_file() { return (copies_dir() / "program_shim.so").string(); }

// How the program is started. Standard output is as stdout_is says: a file
// of its own, the file of standard error (both come back in out, in the
// order written), /dev/full, closed, or a pipe whose reader has gone, with
// SIGPIPE ignored or left to its default.
struct Launch {
  std::vector<std::string> args = {};
  Stdout stdout_is = Stdout::file;
  bool stdin_closed = false;
  bool stderr_closed = false;
  std::vector<std::string> env = {};  // NAME=value, added to the test's own
  bool shim = false;                  // tests/program_shim.cc is preloaded
  bool unprivileged = false;          // as nobody, where the tests run as root
  std::string stdout_into = {};       // a name in the directory that takes standard output, as "> name" does
  std::string stderr_into = {};       // the same for standard error, as "2> name" does
  bool err_through_pipe = false;      // standard error is a pipe the test reads, no file
  bool into_kept = false;             // those names are opened as ">> name" does, not emptied
  std::string bind_from = {}, bind_at = {};  // bind_from mounted at bind_at too, for the program alone
  long file_size_limit = 0;           // bytes any file may grow to, as "ulimit -f" sets; 0 for none
  int umask = -1;                     // the program's umask; -1 leaves the test's own
  int seconds = 10;                   // how long it may run before it is killed and the test fails
  std::vector<std::string> instead = {};  // another program and its words, started in place of this one, args after them
};

// The status of a child that could not make the mount Launch asked for.
constexpr int cannot_mount = 124;

// One run of the program in a directory, started at once and waited for by
// wait(), so that a test can act on the directory while the program is held.
class Running {
 public:
  Running(const fs::path& dir, const Launch& how)
      : out_path_(dir.string() + ".out"),
        err_path_(dir.string() + ".err"),
        merged_(how.stdout_is == Stdout::merged),
        seconds_(how.seconds) {
    const std::string program = how.unprivileged ? program_anyone_runs() : std::string(program_file);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), how.env.begin(), how.env.end());
    // Under an emulator the shim is the emulated program's, not the
    // emulator's own: qemu-user hands QEMU_SET_ENV's settings to it alone.
    if (how.shim)
      env.push_back(std::string(emulator_words == 0 ? "" : "QEMU_SET_ENV=") + "LD_PRELOAD=" + shim_file());
    const std::string out_to = how.stdout_into.empty() ? out_path_ : (dir / how.stdout_into).string();
    const std::string err_to = how.stderr_into.empty() ? err_path_ : (dir / how.stderr_into).string();
    const int into = O_WRONLY | O_CREAT | (how.into_kept ? O_APPEND : O_TRUNC);
    int pipe_ends[2] = {-1, -1};
    if (how.stdout_is == Stdout::broken_pipe || how.stdout_is == Stdout::broken_pipe_default) {
      if (pipe(pipe_ends) != 0) std::abort();
      close(pipe_ends[0]);  // the reader is gone before the program can write
    }
    // What the program says on it fits the pipe's buffer, so it is read
    // once the program has ended.
    int err_ends[2] = {-1, -1};
    if (how.err_through_pipe && pipe(err_ends) != 0) std::abort();
    err_pipe_ = err_ends[0];
    pid_ = fork();
    if (pid_ != 0) {
      if (pipe_ends[1] >= 0) close(pipe_ends[1]);
      if (err_ends[1] >= 0) close(err_ends[1]);
      return;
    }
    const int out = open(out_to.c_str(), how.stdout_into.empty() ? O_WRONLY | O_CREAT | O_TRUNC : into, 0644);
    const int err = merged_ ? out : open(err_to.c_str(), how.stderr_into.empty() ? O_WRONLY | O_CREAT | O_TRUNC : into, 0644);
    if (out < 0 || err < 0 || dup2(err, 2) != 2) _exit(127);
    switch (how.stdout_is) {
      case Stdout::file:
      case Stdout::merged: dup2(out, 1); break;
      case Stdout::dev_full: dup2(open("/dev/full", O_WRONLY), 1); break;
      case Stdout::closed: close(1); break;
      case Stdout::broken_pipe:
      case Stdout::broken_pipe_default:
        // Set either way: whoever runs the tests may have left it ignored.
        signal(SIGPIPE, how.stdout_is == Stdout::broken_pipe ? SIG_IGN : SIG_DFL);
        dup2(pipe_ends[1], 1);
        break;
    }
    if (how.err_through_pipe && dup2(err_ends[1], 2) != 2) _exit(127);
    if (how.umask >= 0) ::umask(static_cast<mode_t>(how.umask));
    if (how.stdin_closed) close(0);
    if (how.stderr_closed) close(2);
    // Only the standard streams go with the program.
    for (int fd = 3; fd < 64; ++fd) close(fd);
    if (how.file_size_limit != 0) {
      const rlimit limit{static_cast<rlim_t>(how.file_size_limit), static_cast<rlim_t>(how.file_size_limit)};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    // A mount namespace of the program's own: the mount goes when it ends.
    if (!how.bind_from.empty() &&
        (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount(how.bind_from.c_str(), how.bind_at.c_str(), nullptr, MS_BIND, nullptr) != 0))
      _exit(cannot_mount);
    if (how.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(126);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words(command, command + emulator_words);
    words.push_back(program);
    if (!how.instead.empty()) words = how.instead;
    words.insert(words.end(), how.args.begin(), how.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  // Waits for the program, as long as its Launch allows: a program that
  // spins is killed, and the test fails at once rather than at ctest's
  // time limit.
  Result wait() {
    Result r;
    int wstatus = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    useconds_t pause = 100;
    while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &wstatus, 0);
        ADD_FAILURE() << "the program ran for " << seconds_ << " seconds and was killed";
        break;
      }
      usleep(pause);
      pause = std::min<useconds_t>(pause * 2, 10000);
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    r.out = read_file(out_path_);
    if (!merged_) r.err = read_file(err_path_);
    if (err_pipe_ >= 0) {
      r.err.clear();
      char bytes[4096];
      for (ssize_t got; (got = read(err_pipe_, bytes, sizeof bytes)) > 0;) r.err.append(bytes, static_cast<std::size_t>(got));
      close(err_pipe_);
    }
    fs::remove(out_path_);
    fs::remove(err_path_);
    return r;
  }

  void kill() { ::kill(pid_, SIGKILL); }
  pid_t pid() const { return pid_; }

 private:
  std::string out_path_, err_path_;
  bool merged_;
  int seconds_;
  int err_pipe_ = -1;
  pid_t pid_;
};

// Opens the FIFO for writing once a reader has it open; gives up after ten
// seconds, so a program that never gets there fails the test instead of
// hanging it.
inline int writer_once_read(const fs::path& fifo) {
  for (int tries = 0; tries < 2000; ++tries) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO) return fd;
    usleep(5000);
  }
  return -1;
}

// Holds a run once it has opened a name for reading: the preloaded shim
// then waits on this FIFO until the test lets the run go on.
class Hold {
 public:
  explicit Hold(const fs::path& dir) : fifo_(dir.string() + ".hold") {
    if (mkfifo(fifo_.c_str(), 0600) != 0) std::abort();
  }
  ~Hold() { fs::remove(fifo_); }
  std::string setting(const std::string& name) const { return "SHIM_HOLD=" + name + ":" + fifo_.string(); }
  // Waits until the run is held; false if it never gets there.
  bool reached() {
    writer_ = writer_once_read(fifo_);
    return writer_ >= 0;
  }
  void release() {
    if (writer_ >= 0) close(writer_);
    writer_ = -1;
  }

 private:
  fs::path fifo_;
  int writer_ = -1;
};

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
  // The bytes name must hold when the test ends, as an input's, written or not.
  void keeps(const std::string& name, const std::string& bytes) { inputs_[name] = bytes; }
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
    input(run_inputs::driver, driver.ega);
    input(run_inputs::setup, setup.in);
    input(run_inputs::grb, grb);
    input(run_inputs::lgo, lgo);
  }
  const fs::path& path() const { return dir_; }
  std::string file(const std::string& name) const { return read_file(dir_ / name); }
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename());
    return names;
  }

  // Runs the program here, as how says.
  Result run(const Launch& how) const { return Running(dir_, how).wait(); }
  Result run(std::vector<std::string> args = {}, Stdout stdout_is = Stdout::file, bool stdin_closed = false) const {
    Launch how;
    how.args = std::move(args);
    how.stdout_is = stdout_is;
    how.stdin_closed = stdin_closed;
    return run(how);
  }

 private:
  fs::path dir_;
  std::map<std::string, std::string> inputs_;
};

}  // namespace fixtures
