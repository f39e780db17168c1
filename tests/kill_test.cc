// A run, first or over earlier outputs, killed before each of its system
// calls in turn, as a power cut or a kill -9 may stop it: after each kill the inputs hold their bytes,
// every output's name holds its old bytes or its whole new ones, nothing
// but the program's own names is left beside them, and the next run makes
// every output and clears the rest.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tests/output_names.h"

namespace {

using namespace fixtures;

// Runs the program in dir under ptrace and kills it as it enters its
// call-th system call (counting from 1); false when it ended before.
bool killed_before_call(const fs::path& dir, long call) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    std::vector<char*> argv;
    for (const char* word : command) argv.push_back(const_cast<char*>(word));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status;
  waitpid(child, &status, 0);  // stopped by its own SIGSTOP
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long entered = 0;
  bool entering = true;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    if (entering && ++entered == call) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return true;
    }
    entering = !entering;
  }
}

std::map<std::string, std::string> contents(const Scratch& d) {
  std::map<std::string, std::string> all;
  for (const std::string& name : d.listing()) all[name] = d.file(name);
  return all;
}

bool own_name(const std::string& name) { return name.find(".~") != std::string::npos; }

TEST(KillTest, ARunKilledBeforeAnyCallLeavesEveryNameWhole) {
  // What a whole run makes over earlier outputs.
  std::map<std::string, std::string> whole;
  {
    Scratch d;
    d.all_inputs();
    ASSERT_EQ(d.run().status, 0);
    whole = contents(d);
  }
  // Earlier outputs as like their inputs as files can be: each of its
  // input's size and, to the nanosecond, its time, as files copied in one
  // tick of the clock are. On a disk that keeps an inode number for each
  // file they are still told apart, and each is exchanged in one step.
  const std::map<std::string, std::string> input_of = {
      {"VGAHIRES.DRV", "EGAHIRES.DRV"}, {"VESA800.DRV", "EGAHIRES.DRV"}, {"vgasetup.exe", "setup.exe"},
      {"vgahires.grb", "egahires.grb"}, {"vesa800.grb", "egahires.grb"}, {"vgahires.lgo", "egahires.lgo"},
      {"vesa800.lgo", "egahires.lgo"}};
  enum class Before { nothing, earlier_outputs, look_alikes };
  for (const Before before_run : {Before::earlier_outputs, Before::nothing, Before::look_alikes}) {
    const bool over_earlier = before_run != Before::nothing;
    long call = 1;
    for (;; ++call) {
      const char* what = before_run == Before::nothing ? "a first run"
                         : before_run == Before::earlier_outputs ? "a rerun"
                                                                 : "a rerun over look-alikes of the inputs";
      const std::string where = std::string(what) + " killed before call " + std::to_string(call);
      Scratch d;
      d.all_inputs();
      if (before_run == Before::earlier_outputs)
        for (const std::string& name : with(derived, copies)) d.put(name, "an earlier run's " + name);
      if (before_run == Before::look_alikes)
        for (const auto& [output, input] : input_of) {
          std::string bytes = d.file(input);
          if (!bytes.empty()) bytes[0] = static_cast<char>(~bytes[0]);
          d.put(output, bytes);
          struct stat st;
          ASSERT_EQ(stat((d.path() / input).c_str(), &st), 0);
          const timespec times[2] = {st.st_atim, st.st_mtim};
          ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / output).c_str(), times, 0), 0);
        }
      const std::map<std::string, std::string> before = contents(d);
      if (!killed_before_call(d.path(), call)) break;
      const std::map<std::string, std::string> after = contents(d);
      for (const auto& [name, bytes] : after) {
        if (own_name(name)) continue;
        const bool old = before.count(name) != 0 && bytes == before.at(name);
        const bool made = whole.count(name) != 0 && bytes == whole.at(name);
        EXPECT_TRUE(old || made) << where << ": " << name << " holds neither its old nor its whole new bytes";
      }
      for (const auto& [name, bytes] : before) EXPECT_EQ(after.count(name), 1u) << where << ": " << name << " is gone";
      const Result again = d.run();
      EXPECT_EQ(again.status, 0) << where << ", then again: " << again.err;
      EXPECT_EQ(contents(d), whole) << where << ", then again";
    }
    // A run makes over a hundred calls; each was a place to stop.
    EXPECT_GT(call, 100) << over_earlier;
  }
}

}  // namespace
