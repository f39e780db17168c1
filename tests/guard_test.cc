// The POSIX program never writes an input, under any of its names: every
// spelling of every input is protected, an output is judged by the file it
// opened, a directory that cannot be read whole makes the guard refuse what
// it cannot clear, and the directory is read once. Scratch checks every
// input byte for byte when it goes; a status 0 must come with every file
// right.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tests/output_names.h"

extern char** environ;

namespace {

using namespace fixtures;

const std::set<std::string> outputs = [] {
  std::set<std::string> all = derived;
  all.insert(copies.begin(), copies.end());
  return all;
}();

// The outputs that stand in the directory after the run.
std::set<std::string> outputs_in(const Scratch& d) {
  std::set<std::string> made;
  for (const std::string& name : d.listing())
    if (outputs.count(name) != 0) made.insert(name);
  return made;
}

// A successful run made every output right.
void expect_complete(const Scratch& d, const std::string& row) {
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga) << row;
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa) << row;
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out) << row;
  for (const char* name : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(d.file(name), grb) << row << ": " << name;
  for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(d.file(name), lgo) << row << ": " << name;
}

// How the program is started, beyond what Scratch::run does.
struct Launch {
  std::vector<std::string> env;  // NAME=value, added to the test's own
  bool shim = false;             // tests/guard_shim.cc is preloaded
  bool unprivileged = false;     // as nobody, where the tests run as root
};

// The program's own file, and what starts it: the cross build's emulator,
// if any, then the program.
const char* const command[] = {HIRESGEN_COMMAND};
constexpr std::size_t emulator_words = sizeof command / sizeof command[0] - 1;
const char* const program_file = command[emulator_words];

// The program and the shim, copied where any user may run them: the build
// tree may be private to the user who built it, and its path may hold a
// space, at which LD_PRELOAD would split the shim's path.
char program_dir[] = "/tmp/hiresgen-program-XXXXXX";

void remove_program_dir() { fs::remove_all(program_dir); }

const fs::path& copies_dir() {
  static const fs::path dir = [] {
    if (mkdtemp(program_dir) == nullptr) std::abort();
    std::atexit(remove_program_dir);
    fs::copy_file(program_file, fs::path(program_dir) / "hiresgen");
    fs::copy_file(GUARD_SHIM, fs::path(program_dir) / "guard_shim.so");
    fs::permissions(program_dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return fs::path(program_dir);
  }();
  return dir;
}

std::string program_anyone_runs() { return (copies_dir() / "hiresgen").string(); }
std::string shim_file() { return (copies_dir() / "guard_shim.so").string(); }

constexpr uid_t nobody = 65534;

// One run of the program in d, started at once and waited for by wait(),
// so that a test can act on the directory while the program is held.
class Running {
 public:
  Running(const Scratch& d, const Launch& how)
      : out_path_(d.path().string() + ".out"), err_path_(d.path().string() + ".err") {
    const std::string program = how.unprivileged ? program_anyone_runs() : std::string(program_file);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.insert(env.end(), how.env.begin(), how.env.end());
    // Under an emulator the shim is the emulated program's, not the
    // emulator's own: qemu-user hands QEMU_SET_ENV's settings to it alone.
    if (how.shim)
      env.push_back(std::string(emulator_words == 0 ? "" : "QEMU_SET_ENV=") + "LD_PRELOAD=" + shim_file());
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) != 1 || dup2(err, 2) != 2) _exit(127);
    for (int fd = 3; fd < 64; ++fd) close(fd);
    if (how.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
      _exit(126);
    if (chdir(d.path().c_str()) != 0) _exit(127);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::size_t i = 0; i < emulator_words; ++i) argv.push_back(const_cast<char*>(command[i]));
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(nullptr);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  Result wait() {
    Result r;
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    r.out = read_file(out_path_);
    r.err = read_file(err_path_);
    fs::remove(out_path_);
    fs::remove(err_path_);
    return r;
  }

  void kill() { ::kill(pid_, SIGKILL); }

 private:
  std::string out_path_, err_path_;
  pid_t pid_;
};

Result run(const Scratch& d, const Launch& how = {}) { return Running(d, how).wait(); }

void make_link(Scratch& d, const std::string& name, const std::string& target, bool symbolic) {
  if (symbolic) {
    d.link(name, target.c_str());
  } else {
    d.hard_link(name, target);
  }
}

// Every input name, and another spelling of it that stands beside it.
struct Spelling {
  const char* input;
  const char* other;
};

const Spelling spellings[] = {
    {"EGAHIRES.DRV", "egahires.drv"}, {"EGAHIRES.EXE", "Egahires.Exe"}, {"setup.exe", "SETUP.EXE"},
    {"egahires.grb", "EGAHIRES.GRB"}, {"egahires.lgo", "egahires.LGO"},
};

// All inputs, an unread EGAHIRES.EXE, and another spelling of one input
// beside it, each holding bytes of its own.
void inputs_with_other_spelling(Scratch& d, const Spelling& s) {
  d.all_inputs();
  d.input("EGAHIRES.EXE", "an unread driver");
  d.input(s.other, std::string("another spelling of ") + s.input);
}

TEST(GuardTest, EverySpellingOfEveryInputIsProtected) {
  for (const Spelling& s : spellings)
    for (const OutputKind& o : output_kinds)
      for (const bool symbolic : {false, true}) {
        const std::string row = std::string(o.name) + (symbolic ? " symbolic" : " hard") + " link to " + s.other;
        Scratch d;
        inputs_with_other_spelling(d, s);
        make_link(d, o.name, s.other, symbolic);
        const Result r = run(d);
        EXPECT_EQ(r.status, 1) << row;
        EXPECT_EQ(r.err, std::string(o.shown) + " is the same file as " + s.other + ".\r\n") << row;
        EXPECT_EQ(r.out, first_lines(o.out_lines)) << row;
        EXPECT_EQ(outputs_in(d), with(o.made_before, {o.name})) << row;
      }
}

// An input that is a link protects the file it leads to, wherever that is,
// and an input that leads to an output's name protects that file.
TEST(GuardTest, AnInputThatIsALinkProtectsTheFileItLeadsTo) {
  struct Row {
    const char* input;
    const char* far;  // the file elsewhere the input leads to
    const OutputKind& output;
  };
  const Row rows[] = {
      {"EGAHIRES.DRV", "driver", output_kinds[0]},
      {"egahires.lgo", "logo", output_kinds[2]},
  };
  for (const Row& row : rows)
    for (const bool symbolic : {false, true}) {
      const std::string what = std::string(row.output.name) + (symbolic ? " symbolic" : " hard");
      Scratch elsewhere;
      elsewhere.input("driver", driver.ega);
      elsewhere.input("logo", lgo);
      Scratch d;
      d.all_inputs();
      const std::string far = (elsewhere.path() / row.far).string();
      d.link(row.input, far.c_str());
      if (symbolic) {
        d.link(row.output.name, far.c_str());
      } else {
        fs::create_hard_link(far, d.path() / row.output.name);
      }
      const Result r = run(d);
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, std::string(row.output.shown) + " is the same file as " + row.input + ".\r\n") << what;
      EXPECT_EQ(r.out, first_lines(row.output.out_lines)) << what;
    }

  Scratch d;
  d.all_inputs();
  d.input("vgasetup.exe", setup.in);
  d.link("setup.exe", "vgasetup.exe");
  const Result r = run(d);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "VGASETUP.EXE is the same file as setup.exe.\r\n");
}

// An output that becomes a link to an input at the last moment, just as
// the job opens it, is still refused: the job judges the file it opened.
TEST(GuardTest, AnOutputSwappedForALinkAsItIsOpenedIsRefused) {
  struct Row {
    const OutputKind& output;
    const char* input;
  };
  const Row rows[] = {
      {output_kinds[0], "EGAHIRES.DRV"},
      {output_kinds[1], "setup.exe"},
      {{"vgahires.grb", "vgahires.grb", 29, derived}, "egahires.lgo"},
  };
  for (const Row& row : rows)
    for (const bool symbolic : {false, true})
      for (const bool existed : {false, true}) {
        const std::string what = std::string(row.output.name) + (symbolic ? " symbolic" : " hard") +
                                 (existed ? ", was a file" : ", was not there");
        Scratch d;
        d.all_inputs();
        if (existed) d.put(row.output.name, "an old output");
        const std::string swap = std::string("GUARD_SHIM_SWAP=") + row.output.name + ":" + row.input + ":" +
                                 (symbolic ? "symbolic" : "hard");
        const Result r = run(d, {{swap}, true});
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, std::string(row.output.shown) + " is the same file as " + row.input + ".\r\n") << what;
        EXPECT_EQ(r.out, first_lines(row.output.out_lines)) << what;
      }
}

// Opens the FIFO for writing once the program has it open for reading;
// gives up after ten seconds, so a program that never gets there fails the
// test instead of hanging it.
int writer_once_read(const fs::path& fifo) {
  for (int tries = 0; tries < 2000; ++tries) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO) return fd;
    usleep(5000);
  }
  return -1;
}

// The run is held on setup.exe, a FIFO, after its look at the directory
// and before the setup job makes its output; meanwhile that output and the
// copies become links to inputs. The look is old by then, and still no
// input is written.
TEST(GuardTest, OutputsSwappedForLinksWhileTheRunIsHeldAreRefused) {
  for (const char* input : {"EGAHIRES.DRV", "Egahires.Grb"})
    for (const bool symbolic : {false, true})
      for (const bool existed : {false, true}) {
        const std::string what = std::string(input) + (symbolic ? " symbolic" : " hard") +
                                 (existed ? ", outputs were files" : ", outputs were not there");
        Scratch d;
        d.all_inputs();
        d.input("Egahires.Grb", "another spelling");
        d.remove("setup.exe");
        ASSERT_EQ(mkfifo((d.path() / "setup.exe").c_str(), 0600), 0);
        const std::set<std::string> swapped = with(copies, {"vgasetup.exe"});
        if (existed)
          for (const std::string& name : swapped) d.put(name, "an old output");
        Running running(d, {});
        const int writer = writer_once_read(d.path() / "setup.exe");
        if (writer < 0) running.kill();
        ASSERT_GE(writer, 0) << what << ": the run never opened setup.exe";
        for (const std::string& name : swapped) make_link(d, name, input, symbolic);
        EXPECT_EQ(write(writer, setup.in.data(), setup.in.size()), static_cast<ssize_t>(setup.in.size()));
        close(writer);
        const Result r = running.wait();
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, std::string("VGASETUP.EXE is the same file as ") + input + ".\r\n") << what;
        EXPECT_EQ(r.out, full_out) << what;
      }
}

// What a run over a directory it cannot read whole must do: plain files
// still work under their exact names; an output that is a link, or has
// another name, is not written, as its file may be an input's under a
// spelling never seen; an input that leads to an output is still known.
struct Unlisted {
  const char* what;
  std::function<void(Scratch&)> arrange;
  int status;
  std::string err;
};

const Unlisted unlisted_rows[] = {
    {"plain files, outputs there before",
     [](Scratch& d) {
       for (const std::string& name : outputs) d.put(name, std::string(50000, 'z'));
     },
     0, ""},
    {"a driver output, a hard link to another spelling",
     [](Scratch& d) {
       d.input("egahires.drv", "another spelling");
       d.hard_link("VGAHIRES.DRV", "egahires.drv");
     },
     1, "Cannot open VGAHIRES.DRV for write.\r\n"},
    {"the setup output, a symbolic link to another spelling",
     [](Scratch& d) {
       d.input("SETUP.EXE", "another spelling");
       d.link("vgasetup.exe", "SETUP.EXE");
     },
     1, "Cannot open VGASETUP.EXE for write.\r\n"},
    {"a copy, a hard link to another spelling",
     [](Scratch& d) {
       d.input("EGAHIRES.GRB", "another spelling");
       d.hard_link("vgahires.grb", "EGAHIRES.GRB");
     },
     1, "Cannot open vgahires.grb\r\n"},
    {"the setup program, a link to its output",
     [](Scratch& d) {
       d.input("vgasetup.exe", setup.in);
       d.link("setup.exe", "vgasetup.exe");
     },
     1, "VGASETUP.EXE is the same file as setup.exe.\r\n"},
};

void expect_unlisted_row(const Unlisted& row, const Scratch& d, const Result& r, const std::string& how) {
  EXPECT_EQ(r.status, row.status) << how << ": " << row.what;
  EXPECT_EQ(r.err, row.err) << how << ": " << row.what;
  if (r.status == 0) expect_complete(d, how + ": " + row.what);
}

TEST(GuardTest, ADirectoryThatCannotBeReadWholeMakesTheGuardRefuseLinks) {
  const std::pair<const char*, std::string> faults[] = {
      {"opendir fails with EMFILE", "GUARD_SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)},
      {"the first readdir fails with EIO", "GUARD_SHIM_READDIR_FAILS=0," + std::to_string(EIO)},
      {"a readdir fails with EIO part-way", "GUARD_SHIM_READDIR_FAILS=3," + std::to_string(EIO)},
  };
  for (const auto& [fault, env] : faults)
    for (const Unlisted& row : unlisted_rows) {
      Scratch d;
      d.all_inputs();
      row.arrange(d);
      expect_unlisted_row(row, d, run(d, {{env}, true}), fault);
    }
}

// Execute and write, no read: the exact names open, the listing fails. The
// tests run as root in CI, where a mode means nothing, so the run is made
// as nobody, who owns the directory and its files.
TEST(GuardTest, ADirectoryWithoutReadPermission) {
  for (const Unlisted& row : unlisted_rows) {
    Scratch d;
    d.all_inputs();
    row.arrange(d);
    if (geteuid() == 0) {
      ASSERT_EQ(lchown(d.path().c_str(), nobody, nobody), 0);
      for (const std::string& name : d.listing())
        ASSERT_EQ(lchown((d.path() / name).c_str(), nobody, nobody), 0) << name;
    }
    ASSERT_EQ(chmod(d.path().c_str(), 0311), 0);
    const Result r = run(d, {{}, false, true});
    ASSERT_EQ(chmod(d.path().c_str(), 0700), 0);
    expect_unlisted_row(row, d, r, "mode 311");
  }
}

// One look at the directory serves the whole run: every lookup, every
// spelling, every output made.
TEST(GuardTest, TheDirectoryIsReadOncePerRun) {
  Scratch d;
  d.all_inputs();
  d.input("EGAHIRES.EXE", "an unread driver");
  d.input("SETUP.EXE", "another spelling");
  d.put("Vesa800.Drv", "an old output");
  const std::string log = d.path().string() + ".log";
  const Result r = run(d, {{"GUARD_SHIM_LOG=" + log}, true});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(log), "opendir\n");
  fs::remove(log);
  EXPECT_EQ(d.file("Vesa800.Drv"), driver.vesa);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga);
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out);
  EXPECT_EQ(d.file("vesa800.lgo"), lgo);
}

}  // namespace
