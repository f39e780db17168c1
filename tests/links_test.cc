// The POSIX program never writes an existing file: what stands under an
// output's name is moved aside, the new file made, and every input proven
// to open as it did; an output that would take an input away is refused
// with every name as it stood, what may not be replaced is left as it was,
// a failed write or close puts the old file back, and the directory is
// read once. Scratch checks every input byte for byte when it goes; a
// status 0 must come with every file right.
//
// The cases: an output hard- or symbolically linked to every spelling of
// every input, or to a file elsewhere, a link to nothing, a FIFO or a
// device under an output's name, each replaced by a file of its own, also
// on a file system that makes up identities; inputs that are links through
// an output's name, by a plain name, a folder, a link inside a folder, ".."
// after a folder link, 40 links, an absolute path, a path that leaves and
// comes back, or another process's /proc directory, refusing it with every
// name as it stood, listed, unlisted, with no entry types, with made-up
// identities or where a rename cannot refuse to replace; long and far links
// refusing nothing; a file system that shows links as files; a second mount
// of the directory (a bind mount in a mount namespace of the program's own,
// which needs root, and the same mount shown under a device of its own by
// the shim's SHIM_MIRROR); links made while the run is held once it has
// opened setup.exe (SHIM_HOLD), old outputs deleted then; standard output
// redirected into an output, and either stream into an input, which makes
// nothing; inputs that are a FIFO, a socket or a device; leftovers of a run
// cut short kept, and the umask followed; outputs in a directory that may
// not be written, or of mode 444, left as they were (run as nobody when the
// tests run as root); a directory whose open or read fails, or that may be
// searched but not read; full disks, short writes and failing closes,
// writes that move nothing, each putting the old file back; a spelling that
// cannot be moved or looked at; a file size limit; and the directory read
// once a run. The faults come from tests/program_shim.cc, preloaded into
// the program. Real bindfs and sshfs mounts of the directory are in
// mounts_test.cc.
#include <gtest/gtest.h>
#include <grp.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tests/missing_tool.h"
#include "tests/output_names.h"

namespace {

using namespace fixtures;

const std::set<std::string> outputs = [] {
  std::set<std::string> all = derived;
  all.insert(copies.begin(), copies.end());
  return all;
}();

// No name of the program's own, where it keeps an old file aside while
// its output is made, is left behind.
void expect_nothing_aside(const Scratch& d, const std::string& row) {
  // The program's own names: ".~", a letter of the extension, a number.
  for (const std::string& name : d.listing()) {
    const std::size_t at = name.find(".~");
    EXPECT_TRUE(at == std::string::npos || isdigit(static_cast<unsigned char>(name[at + 2])))
        << row << ": " << name;
  }
}

// A successful run made every output right.
void expect_complete(const Scratch& d, const std::string& row) {
  expect_nothing_aside(d, row);
  EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga) << row;
  EXPECT_EQ(d.file("VESA800.DRV"), driver.vesa) << row;
  EXPECT_EQ(d.file("vgasetup.exe"), setup.out) << row;
  for (const char* name : {"vgahires.grb", "vesa800.grb"}) EXPECT_EQ(d.file(name), grb) << row << ": " << name;
  for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) EXPECT_EQ(d.file(name), lgo) << row << ": " << name;
}

Result run(const Scratch& d, const Launch& how = {}) { return d.run(how); }

// The program with the shim preloaded, set by env.
Launch shimmed(std::vector<std::string> env) {
  Launch how;
  how.env = std::move(env);
  how.shim = true;
  return how;
}

// Neither standard stream is a file: output goes to /dev/null, and
// standard error to a pipe the test reads. No input is then asked for its
// file at the start, only when an output first needs it.
void no_stream_is_a_file(Launch& how) {
  how.stdout_into = "/dev/null";
  how.err_through_pipe = true;
}

Launch as_nobody() {
  Launch how;
  how.unprivileged = true;
  return how;
}

void make_link(Scratch& d, const std::string& name, const std::string& target, bool symbolic) {
  if (symbolic) {
    d.link(name, target.c_str());
  } else {
    d.hard_link(name, target);
  }
}

// A file of its own: no link, and no other name.
void expect_own_file(const Scratch& d, const std::string& name, const std::string& row) {
  struct stat st;
  ASSERT_EQ(lstat((d.path() / name).c_str(), &st), 0) << row << ": " << name;
  EXPECT_TRUE(S_ISREG(st.st_mode)) << row << ": " << name;
  EXPECT_EQ(st.st_nlink, 1u) << row << ": " << name;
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

// An output that is a hard or a symbolic link to any input, under any of
// its spellings, or to a file elsewhere, becomes a file of its own; what it
// led to keeps its bytes. The same holds on a file system that makes up
// the identity of every file it is asked about, as sshfs does.
TEST(LinksTest, AnOutputLinkedToAnyFileBecomesAFileOfItsOwn) {
  for (const bool made_up : {false, true})
    for (const Spelling& s : spellings)
      for (const char* target : {s.input, s.other})
        for (const OutputKind& o : output_kinds)
          for (const bool symbolic : {false, true}) {
            const std::string row = std::string(o.name) + (symbolic ? " symbolic" : " hard") + " link to " +
                                    target + (made_up ? ", identities made up" : "");
            Scratch d;
            inputs_with_other_spelling(d, s);
            make_link(d, o.name, target, symbolic);
            const Result r = made_up ? run(d, shimmed({"SHIM_FRESH_INODES=1"})) : run(d);
            EXPECT_EQ(r.status, 0) << row;
            EXPECT_EQ(r.err, "") << row;
            expect_complete(d, row);
            expect_own_file(d, o.name, row);
          }

  // Every spelling goes, not only the one the output is made under.
  for (const OutputKind& o : output_kinds) {
    Scratch d;
    d.all_inputs();
    std::string upper = o.name, lower = o.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    d.hard_link(upper, "egahires.grb");
    d.link(lower, "setup.exe");
    EXPECT_EQ(run(d).status, 0) << o.name;
    expect_complete(d, o.name);
    expect_own_file(d, o.name, o.name);
    std::set<std::string> spelt;
    for (const std::string& name : d.listing())
      if (strcasecmp(name.c_str(), o.name) == 0) spelt.insert(name);
    EXPECT_EQ(spelt, std::set<std::string>{o.name}) << "every other spelling of " << o.name << " goes";
  }

  Scratch elsewhere;
  elsewhere.input("kept", "a file elsewhere");
  for (const OutputKind& o : output_kinds)
    for (const bool symbolic : {false, true}) {
      Scratch d;
      d.all_inputs();
      const std::string far = (elsewhere.path() / "kept").string();
      if (symbolic) {
        d.link(o.name, far.c_str());
      } else {
        fs::create_hard_link(far, d.path() / o.name);
      }
      EXPECT_EQ(run(d).status, 0) << o.name;
      expect_complete(d, o.name);
      expect_own_file(d, o.name, o.name);
    }
}

// A link among the inputs to a file elsewhere, whose hard link stands
// under an output's name: moving that name costs the file nothing, so the
// output is replaced, and the file keeps its bytes.
TEST(LinksTest, AnOutputThatIsAHardLinkOfALinkedInputsFileIsReplaced) {
  Scratch elsewhere;
  elsewhere.input("T", grb);
  for (const char* output : {"vgahires.grb", "VESA800.DRV"}) {
    Scratch d;
    d.all_inputs();
    d.link("egahires.grb", (elsewhere.path() / "T").c_str());
    fs::create_hard_link(elsewhere.path() / "T", d.path() / output);
    const Result r = run(d);
    EXPECT_EQ(r.status, 0) << output;
    EXPECT_EQ(r.err, "") << output;
    expect_complete(d, output);
    expect_own_file(d, output, output);
  }
}

// The name in three spellings: all capitals, all small letters, and a
// capital first, less any that is the name itself.
std::set<std::string> other_spellings(const std::string& name) {
  std::string upper = name, lower = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string capital = lower;
  capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
  std::set<std::string> all = {upper, lower, capital};
  all.erase(name);
  return all;
}

// A run over its own earlier outputs moves each aside under a name of its
// own, never over one that an interrupted run left, and removes it once the
// new file is whole; also where the file system cannot rename without
// replacing, where the kernel has no renameat2, where the directory cannot
// be listed, and whatever the umask, which the new files' modes follow.
// Old files under three spellings of every output, more than one output
// may move, all go.
TEST(LinksTest, ARunOverEarlierOutputsKeepsLeftoversAndFollowsTheUmask) {
  struct Row {
    const char* what;
    std::vector<std::string> shim;
    int umask;
    bool spelt_three_ways = false;
  };
  const std::string unlisted = "SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE);
  const std::string no_rename2 = "SHIM_NO_RENAME2=" + std::to_string(EINVAL);
  const Row rows[] = {
      {"umask 022", {}, 022},
      {"umask 000", {}, 0},
      {"umask 002", {}, 002},
      {"umask 027", {}, 027},
      {"no rename without replacing", {no_rename2}, 022},
      {"a kernel without renameat2", {"SHIM_NO_RENAME2=" + std::to_string(ENOSYS)}, 022},
      {"unlisted", {unlisted}, 022},
      {"unlisted, no rename without replacing", {unlisted, no_rename2}, 022},
      // An old copy that goes between its look and its move needs no move.
      {"an old copy gone just before its move", {"SHIM_GONE_AT_RENAME=vesa800.lgo"}, 022},
      {"an old copy gone just before its move, no rename without replacing",
       {no_rename2, "SHIM_GONE_AT_RENAME=vesa800.lgo"}, 022},
      // A listed leftover is passed over unlooked at, though a look would fail.
      {"a leftover that cannot be looked at, no rename without replacing",
       {no_rename2, "SHIM_LSTAT_FAILS=HIRESGEN.~00:" + std::to_string(EIO)}, 022},
      {"every output spelt three ways", {}, 022, true},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    for (const std::string& name : outputs) {
      d.put(name, "an earlier run's " + name);
      if (row.spelt_three_ways)
        for (const std::string& spelt : other_spellings(name)) d.put(spelt, "an earlier run's " + spelt);
    }
    d.input("HIRESGEN.~00", "left by a run that was cut short");
    d.input("HIRESGEN.~02", "left as well");
    Launch how = row.shim.empty() ? Launch{} : shimmed(row.shim);
    how.umask = row.umask;
    const Result r = run(d, how);
    EXPECT_EQ(r.status, 0) << row.what;
    EXPECT_EQ(r.err, "") << row.what;
    EXPECT_EQ(r.out, full_out) << row.what;
    EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga) << row.what;
    EXPECT_EQ(d.file("vesa800.lgo"), lgo) << row.what;
    std::set<std::string> expected = with(outputs, {"HIRESGEN.~00", "HIRESGEN.~02"});
    expected.insert(std::begin(run_inputs::all), std::end(run_inputs::all));
    EXPECT_EQ(d.listing(), expected) << row.what;
    for (const std::string& name : outputs) {
      struct stat st;
      ASSERT_EQ(stat((d.path() / name).c_str(), &st), 0) << row.what << ": " << name;
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~static_cast<unsigned>(row.umask)) << row.what << ": " << name;
    }
  }
}

// What stands under an output's name and leads nowhere a file can be
// written is replaced all the same: a link to nothing, whose far end stays
// empty, a FIFO, which would hold the run, and a link to a device.
TEST(LinksTest, ALinkToNothingAFifoOrADeviceUnderAnOutputsNameIsReplaced) {
  const std::function<void(Scratch&, const std::string&)> kinds[] = {
      [](Scratch& d, const std::string& name) { d.link(name, "nowhere/at/all"); },
      [](Scratch& d, const std::string& name) { d.link(name, "gone.file"); },
      [](Scratch& d, const std::string& name) { ASSERT_EQ(mkfifo((d.path() / name).c_str(), 0600), 0); },
      [](Scratch& d, const std::string& name) { d.link(name, "/dev/full"); },
      [](Scratch& d, const std::string& name) { d.link(name, name.c_str()); },  // a loop: ELOOP
      [](Scratch& d, const std::string& name) { d.link(name, "setup.exe/inside"); },  // ENOTDIR
  };
  for (const auto& arrange : kinds)
    for (const std::string& name : outputs) {
      Scratch d;
      d.all_inputs();
      arrange(d, name);
      const Result r = run(d);
      EXPECT_EQ(r.status, 0) << name;
      EXPECT_EQ(r.err, "") << name;
      expect_complete(d, name);
      expect_own_file(d, name, name);
      EXPECT_FALSE(fs::exists(d.path() / "gone.file")) << "a link was written through";
    }
}

// An output whose name an input reaches its file through is refused, and
// left as it was: removing the name would take the input's bytes away, or
// lead the input elsewhere for the next job.
struct Reached {
  const char* what;
  std::function<void(Scratch&)> arrange;
  int out_lines;
  std::string err;
  bool exe_driver = false;        // the driver is EGAHIRES.EXE
  bool exact_input_name = true;   // the input is a link under its exact name, and so are the outputs it passes
};

// A process that sleeps in dir for as long as the test runs, so that a
// link can lead through its /proc entries; killed at the test's exit.
pid_t resident(const fs::path& dir) {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || write(ready[1], "", 1) != 1) _exit(1);
    for (;;) pause();
  }
  // Once it has said so, it is in dir.
  char byte;
  if (read(ready[0], &byte, 1) != 1) std::abort();
  close(ready[0]);
  close(ready[1]);
  static std::vector<pid_t> residents;
  if (residents.empty())
    std::atexit([] {
      for (pid_t p : residents) kill(p, SIGKILL);
    });
  residents.push_back(pid);
  return pid;
}

const Reached reached_rows[] = {
    {"the driver, a link to its VGA output",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.input("VGAHIRES.DRV", driver.ega);
       d.link("EGAHIRES.DRV", "VGAHIRES.DRV");
     },
     after_vga_job, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
    // Both spellings of the output are moved aside, and both go back.
    {"the driver, a link to its VGA output, which has another spelling",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.input("VGAHIRES.DRV", driver.ega);
       d.input("Vgahires.Drv", "another spelling");
       d.link("EGAHIRES.DRV", "VGAHIRES.DRV");
     },
     after_vga_job, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"the EXE driver, a link to its VGA output",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.input("VGAHIRES.EXE", driver.ega);
       d.link("EGAHIRES.EXE", "VGAHIRES.EXE");
     },
     after_vga_job, "VGAHIRES.EXE is the same file as EGAHIRES.EXE.\r\n", true},
    {"the driver, a chain through its VESA output to a file elsewhere",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       fs::create_directory(d.path() / "store");
       d.input("store/real.drv", driver.ega);
       d.link("VESA800.DRV", "store/real.drv");
       d.link("EGAHIRES.DRV", "VESA800.DRV");
     },
     after_driver_jobs, "VESA800.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"the driver, a link through its VESA output as a folder",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       fs::create_directory(d.path() / "store");
       d.input("store/real.drv", driver.ega);
       d.link("VESA800.DRV", "store");
       d.link("EGAHIRES.DRV", "VESA800.DRV/real.drv");
     },
     after_driver_jobs, "VESA800.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"the driver, a link through its VESA output as a folder after ././",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       fs::create_directory(d.path() / "store");
       d.input("store/real.drv", driver.ega);
       d.link("VESA800.DRV", "store");
       d.link("EGAHIRES.DRV", "././VESA800.DRV/real.drv");
     },
     after_driver_jobs, "VESA800.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"a companion, a link through a folder link that is a chain through an output",
     [](Scratch& d) {
       d.remove("egahires.lgo");
       fs::create_directory(d.path() / "store");
       d.input("store/egahires.lgo", lgo);
       d.link("vesa800.lgo", "store");
       d.link("lib", "vesa800.lgo");
       d.link("egahires.lgo", "lib/egahires.lgo");
     },
     after_all_jobs, "vesa800.lgo is the same file as egahires.lgo.\r\n"},
    {"a companion, a link by an absolute path through an output as a folder",
     [](Scratch& d) {
       d.remove("egahires.lgo");
       fs::create_directory(d.path() / "store");
       d.input("store/egahires.lgo", lgo);
       d.link("vesa800.lgo", "store");
       const std::string absolute = (d.path() / "vesa800.lgo" / "egahires.lgo").string();
       d.link("egahires.lgo", absolute.c_str());
     },
     after_all_jobs, "vesa800.lgo is the same file as egahires.lgo.\r\n"},
    {"the driver, a link whose .. is taken on a folder link back here",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       fs::create_directory(d.path() / "store");
       fs::create_directory(d.path() / "sub");
       d.input("VGAHIRES.DRV", driver.ega);
       fs::create_symlink("../sub", d.path() / "store" / "deep");
       d.link("EGAHIRES.DRV", "store/deep/../VGAHIRES.DRV");
     },
     after_vga_job, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"the driver, a chain of 40 links, the system's most, whose last leads to its VGA output",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.input("VGAHIRES.DRV", driver.ega);
       // hop1 -> hop2 -> ... -> hop39 -> VGAHIRES.DRV, each name built
       // with append, which g++ 12's -Wrestrict does not mistake at -O3.
       std::vector<std::string> hop(41);
       for (int i = 1; i <= 40; ++i) hop[i].append("hop").append(std::to_string(i));
       hop[40] = "VGAHIRES.DRV";
       for (int i = 1; i < 40; ++i) d.link(hop[i], hop[i + 1].c_str());
       d.link("EGAHIRES.DRV", "hop1");
     },
     after_vga_job, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"the setup program, a chain that leaves and comes back through its output",
     [](Scratch& d) {
       d.remove("setup.exe");
       fs::create_directory(d.path() / "store");
       d.input("vgasetup.exe", setup.in);
       fs::create_symlink("../vgasetup.exe", d.path() / "store" / "setup.link");
       d.link("setup.exe", "store/setup.link");
     },
     after_all_jobs, "VGASETUP.EXE is the same file as setup.exe.\r\n"},
    // Unlisted, another spelling is not seen: the output is made beside it.
    {"the setup program, a link to another spelling of its output",
     [](Scratch& d) {
       d.remove("setup.exe");
       d.input("VGASETUP.exe", setup.in);
       d.link("setup.exe", "VGASETUP.exe");
     },
     after_all_jobs, "VGASETUP.EXE is the same file as setup.exe.\r\n", false, false},
    {"a companion, a link by a path that leaves the directory and comes back",
     [](Scratch& d) {
       d.remove("egahires.lgo");
       d.input("vesa800.lgo", lgo);
       const std::string back = "../" + d.path().filename().string() + "/vesa800.lgo";
       d.link("egahires.lgo", back.c_str());
     },
     after_all_jobs, "vesa800.lgo is the same file as egahires.lgo.\r\n"},
    {"a companion, a link by its absolute path",
     [](Scratch& d) {
       d.remove("egahires.grb");
       d.input("vgahires.grb", grb);
       const std::string absolute = (d.path() / "vgahires.grb").string();
       d.link("egahires.grb", absolute.c_str());
     },
     after_all_jobs, "vgahires.grb is the same file as egahires.grb.\r\n"},
    {"an input that leads to an output's name before the output is made",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.remove("egahires.lgo");
       d.input("EGAHIRES.EXE", driver.ega);
       d.link("Egahires.Lgo", "VGAHIRES.EXE");
     },
     after_vga_job, "Cannot open egahires.lgo\r\n", true, false},
    {"a companion under its exact name that leads to an output's name before the output is made",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.remove("egahires.lgo");
       d.input("EGAHIRES.EXE", driver.ega);
       d.link("egahires.lgo", "VGAHIRES.EXE");
     },
     after_vga_job, "Cannot open egahires.lgo\r\n", true},
    // Two inputs that would be lost together: the first in byte order is named.
    {"two companions, both links to a copy",
     [](Scratch& d) {
       d.remove("egahires.grb");
       d.remove("egahires.lgo");
       d.input("vgahires.grb", grb);
       d.link("egahires.lgo", "vgahires.grb");
       d.link("egahires.grb", "vgahires.grb");
     },
     after_all_jobs, "vgahires.grb is the same file as egahires.grb.\r\n"},
    // The setup program's name is noted first, but is later in byte order.
    {"the setup program and a companion, both links to a copy",
     [](Scratch& d) {
       d.remove("setup.exe");
       d.remove("egahires.grb");
       d.input("vgahires.grb", setup.in);
       d.link("setup.exe", "vgahires.grb");
       d.link("egahires.grb", "vgahires.grb");
     },
     after_all_jobs, "vgahires.grb is the same file as egahires.grb.\r\n"},
    // A process whose directory is this one: the kernel goes to the
    // directory itself, whatever its path reads.
    {"the driver, a link through another process's directory to its VGA output",
     [](Scratch& d) {
       d.remove("EGAHIRES.DRV");
       d.input("VGAHIRES.DRV", driver.ega);
       d.link("EGAHIRES.DRV", ("/proc/" + std::to_string(resident(d.path())) + "/cwd/VGAHIRES.DRV").c_str());
     },
     after_vga_job, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n"},
    {"a companion, a link through another process's root to its copy",
     [](Scratch& d) {
       d.remove("egahires.grb");
       d.input("vesa800.grb", grb);
       const std::string far = "/proc/" + std::to_string(resident(d.path())) + "/root" + d.path().string() + "/vesa800.grb";
       d.link("egahires.grb", far.c_str());
     },
     after_all_jobs, "vesa800.grb is the same file as egahires.grb.\r\n"},
};

TEST(LinksTest, AnInputReachedThroughAnOutputsNameRefusesThatOutput) {
  struct Listing {
    const char* what;
    std::vector<std::string> env;
    bool complete;             // every entry is listed
    bool out_to_null = false;  // neither standard stream is a file the run may ask about
  };
  const Listing listings[] = {
      {"listed", {}, true},
      {"listed, neither stream a file", {}, true, true},
      {"unlisted", {"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)}, false},
      {"unlisted, the driver's own look fails",
       {"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE), "SHIM_LSTAT_FAILS=EGAHIRES.DRV:" + std::to_string(EIO)}, false},
      {"the first readdir fails", {"SHIM_READDIR_FAILS=0," + std::to_string(EIO)}, false},
      {"listed with no types", {"SHIM_UNKNOWN_TYPES=1"}, true},
      // The identities say nothing here: the walk alone must see each chain.
      {"listed, identities made up", {"SHIM_FRESH_INODES=1"}, true},
      {"listed, renames that cannot refuse to replace", {"SHIM_NO_RENAME2=" + std::to_string(EINVAL)}, true},
  };
  for (const auto& [listing, env, complete, out_to_null] : listings)
    for (const Reached& row : reached_rows) {
      const std::string what = std::string(row.what) + ", " + listing;
      if (!complete && !row.exact_input_name) continue;  // unlisted, only exact names are seen
      Scratch d;
      d.all_inputs();
      row.arrange(d);
      const std::set<std::string> before = d.listing();
      Launch how = env.empty() ? Launch{} : shimmed(env);
      if (out_to_null) no_stream_is_a_file(how);
      const Result r = run(d, how);
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, row.err) << what;
      std::string out = first_lines(row.out_lines);
      if (row.exe_driver)
        out.replace(out.find("VGAHIRES.DRV from EGAHIRES.DRV"), 30, "VGAHIRES.EXE from EGAHIRES.EXE");
      EXPECT_EQ(r.out, out_to_null ? "" : out) << what;
      for (const std::string& name : before) EXPECT_TRUE(d.listing().count(name)) << what << ": " << name;
      expect_nothing_aside(d, what);
    }
}

// The run is held once it has opened setup.exe, after its look at the
// directory and before the setup job makes its output. Meanwhile a
// de-duplicator makes inputs and the outputs of an earlier run one file,
// either way round, or an output becomes a link to an input. The look is
// old by then, and still no input loses a byte: an input that no longer
// opens to the file it opened to at the look refuses the output that
// would replace it. A folder that comes under an output's name refuses
// that output; an old output that goes needs no move, also where neither
// standard stream is a file, so that nothing was looked at at the start.
// A companion replaced meanwhile by a new file of its bytes, where nothing
// asked for it at the start, is taken as the run finds it when it first
// asks; asked at the start, it refuses the next output that stands, even
// where only the nanoseconds of its time tell it.
TEST(LinksTest, LinksMadeWhileTheRunIsHeldCostNoInput) {
  struct Row {
    const char* what;
    std::function<void(Scratch&)> link;
    std::string err = {};
    bool out_to_null = false;
    std::vector<std::string> shim = {};  // further settings of the shim
  };
  // Renamed over it, the new file cannot take the old one's inode number.
  const std::function<void(Scratch&)> grb_replaced = [](Scratch& d) {
    d.put("egahires.grb.new", grb);
    fs::rename(d.path() / "egahires.grb.new", d.path() / "egahires.grb");
  };
  // The same, dated as the old one but for the nanoseconds.
  const std::function<void(Scratch&)> grb_replaced_at_its_second = [&grb_replaced](Scratch& d) {
    grb_replaced(d);
    const timespec at[2] = {{1700000000, 600000000}, {1700000000, 600000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / "egahires.grb").c_str(), at, 0), 0);
  };
  const Row rows[] = {
      {"inputs become links to the old outputs",
       [](Scratch& d) {
         d.hard_link("egahires.grb", "vgahires.grb");
         d.hard_link("egahires.lgo", "vesa800.lgo");
       },
       "vgahires.grb is the same file as egahires.grb.\r\n"},
      {"old outputs become links to the inputs",
       [](Scratch& d) {
         d.hard_link("vgahires.grb", "egahires.grb");
         d.hard_link("vesa800.lgo", "egahires.lgo");
       }},
      {"outputs become symbolic links to the inputs",
       [](Scratch& d) {
         d.link("vgasetup.exe", "EGAHIRES.DRV");
         d.link("vgahires.lgo", "egahires.lgo");
       }},
      {"old outputs are deleted",
       [](Scratch& d) {
         d.remove("vgahires.grb");
         d.remove("vesa800.lgo");
       }},
      {"old outputs are deleted, neither stream a file",
       [](Scratch& d) {
         d.remove("vgahires.grb");
         d.remove("vesa800.lgo");
       },
       "", true},
      {"a folder comes under the setup program's output",
       [](Scratch& d) { fs::create_directory(d.path() / "vgasetup.exe"); },
       "Cannot open VGASETUP.EXE for write.\r\n"},
      {"a folder takes an old copy's place",
       [](Scratch& d) {
         fs::remove(d.path() / "vgahires.grb");
         fs::create_directory(d.path() / "vgahires.grb");
       },
       "Cannot open vgahires.grb\r\n"},
      {"a companion replaced by a new file of its bytes, neither stream a file", grb_replaced, "", true},
      // Asked at the start for the streams, the companion is another file
      // now, which no output of the run made so.
      {"a companion replaced by a new file of its bytes and second", grb_replaced_at_its_second,
       "egahires.grb changed during the run: vgahires.grb is not made.\r\n"},
      {"a companion replaced by a new file of its bytes, neither stream a file, unlisted", grb_replaced, "", true,
       {"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)}},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    for (const char* name : {"vgahires.grb", "vesa800.grb"}) d.put(name, grb);
    for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) d.put(name, lgo);
    // The inputs were written long before the run, as a user's files are:
    // a file made meanwhile is not theirs by its time.
    for (const char* name : run_inputs::all) {
      const timespec at[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
      ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / name).c_str(), at, 0), 0) << row.what;
    }
    Hold hold(d.path());
    Launch how = shimmed(row.shim);
    how.env.push_back(hold.setting("setup.exe"));
    if (row.out_to_null) no_stream_is_a_file(how);
    Running running(d.path(), how);
    const bool held = hold.reached();
    if (!held) running.kill();
    ASSERT_TRUE(held) << row.what << ": the run never opened setup.exe";
    row.link(d);
    d.keeps("egahires.grb", grb);  // whichever name the link took, the input's bytes are checked
    d.keeps("egahires.lgo", lgo);
    hold.release();
    const Result r = running.wait();
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(r.status, row.err.empty() ? 0 : 1) << row.what;
    expect_nothing_aside(d, row.what);
    if (!row.err.empty()) continue;
    expect_complete(d, row.what);
    for (const std::string& name : with(derived, copies)) expect_own_file(d, name, row.what);
  }
}

// What the proof says of an input that does not open as it did is what
// happened to it, once every name stands as it did: a link to nothing
// does not open; a look that fails is said as such; an input that another
// hand moved away, and back, changed; one moved away does not open. The
// VGA driver is refused over the outputs of an earlier run, all as they
// stood.
TEST(LinksTest, AnInputThatDoesNotOpenAsItDidIsToldAsItIs) {
  struct Row {
    std::string what;
    std::vector<std::string> shim;
    std::string err;
    bool dangling = false;   // setup.exe a link to VGAHIRES.DRV, which is not there
    bool moved_away = false; // setup.exe moved away while the run is held
  };
  const std::string look_failed = "Could not look at setup.exe: VGAHIRES.DRV is not made.\r\n";
  std::vector<Row> rows = {
      {"a link to the output's name, which nothing stands under", {}, "Cannot open SETUP.EXE for read.\r\n", true},
      {"moved away while the run is held", {}, "Cannot open SETUP.EXE for read.\r\n", false, true},
      {"away at the proof's look, back after", {"SHIM_STAT_FAILS=setup.exe:" + std::to_string(ENOENT) + ":2"},
       "setup.exe changed during the run: VGAHIRES.DRV is not made.\r\n"},
  };
  for (const int error : {EIO, EACCES, ENOMEM, ELOOP})
    rows.push_back({"the proof's look fails with " + std::string(strerrorname_np(error)),
                    {"SHIM_STAT_FAILS=setup.exe:" + std::to_string(error) + ":2"}, look_failed});
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    for (const std::string& name : outputs) d.put(name, "an earlier run's " + name);
    d.remove("VGAHIRES.EXE");
    d.remove("VESA800.EXE");
    if (row.dangling) {
      d.remove("VGAHIRES.DRV");
      d.link("setup.exe", "VGAHIRES.DRV");
    }
    Hold hold(d.path());
    Launch how = shimmed(row.shim);
    if (row.moved_away) how.env.push_back(hold.setting("EGAHIRES.DRV"));
    Running running(d.path(), how);
    if (row.moved_away) {
      const bool held = hold.reached();
      if (!held) running.kill();
      ASSERT_TRUE(held) << row.what << ": the run never opened EGAHIRES.DRV";
      fs::rename(d.path() / "setup.exe", d.path() / "setup.away");
      d.remove("setup.exe");
      hold.release();
    }
    const std::set<std::string> before = d.listing();
    const Result r = running.wait();
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(r.out, first_lines(after_vga_job)) << row.what;
    EXPECT_EQ(d.listing(), before) << row.what;
    for (const std::string& name : outputs) {
      if (!row.dangling || name != "VGAHIRES.DRV") {
        EXPECT_EQ(d.file(name), "an earlier run's " + name) << row.what;
      }
    }
  }
}

// Files of two file systems may share an inode number. An input that is a
// link, led while the run is held to a file of another device under the
// same number, is another file all the same: the next output is refused.
TEST(LinksTest, AnInputLedToAnotherDevicesFileOfTheSameInodeRefusesTheNextOutput) {
  Scratch d, elsewhere;
  d.all_inputs();
  d.put("lgo-here", lgo);
  d.link(run_inputs::lgo, "lgo-here");
  elsewhere.put("lgo", lgo + "and more");
  Hold hold(d.path());
  Launch how = shimmed({hold.setting("setup.exe"), "SHIM_INODE=4242",
                        "SHIM_MIRROR=" + fs::canonical(elsewhere.path()).string()});
  no_stream_is_a_file(how);  // no stream is then taken for an input by the shared number
  Running running(d.path(), how);
  const bool held = hold.reached();
  if (!held) running.kill();
  ASSERT_TRUE(held) << "the run never opened setup.exe";
  d.link(run_inputs::lgo, (elsewhere.path() / "lgo").c_str());
  hold.release();
  const Result r = running.wait();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "VGASETUP.EXE is the same file as egahires.lgo.\r\n");
  EXPECT_FALSE(fs::exists(d.path() / "vgasetup.exe"));
  expect_nothing_aside(d, "a link led to another device");
}

// An input that becomes a link to an output's name while the run is held,
// where a newcomer then comes under that name just before the new file is
// made: the
// input is asked before the newcomer is moved aside, and the new file is
// proven after, where the input now leads. The output is refused and the
// newcomer put back.
TEST(LinksTest, AnInputLinkedToAnOutputWhileHeldIsProvenPastANewcomer) {
  Scratch d;
  d.all_inputs();
  Hold hold(d.path());
  Launch how = shimmed({hold.setting("setup.exe"), "SHIM_SWAP=vgasetup.exe:setup.exe:symbolic:VGASETUP.~E0"});
  no_stream_is_a_file(how);  // no input is asked at the start
  Running running(d.path(), how);
  const bool held = hold.reached();
  if (!held) running.kill();
  ASSERT_TRUE(held) << "the run never opened setup.exe";
  d.link(run_inputs::lgo, "vgasetup.exe");
  hold.release();
  const Result r = running.wait();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "VGASETUP.EXE is the same file as egahires.lgo.\r\n");
  EXPECT_TRUE(fs::is_symlink(d.path() / "vgasetup.exe")) << "the newcomer is put back";
  expect_nothing_aside(d, "a newcomer after a link");
}

// A link that comes under an output's name after the listing, as the new
// file is made, is replaced as well.
TEST(LinksTest, ALinkMadeJustBeforeTheCreateIsReplaced) {
  for (const char* kind : {"hard", "symbolic"}) {
    Scratch d;
    d.all_inputs();
    const Result r = run(d, shimmed({std::string("SHIM_SWAP=vgasetup.exe:setup.exe:") + kind + ":VGASETUP.~E0"}));
    EXPECT_EQ(r.status, 0) << kind;
    EXPECT_EQ(r.err, "") << kind;
    expect_complete(d, kind);
    expect_own_file(d, "vgasetup.exe", kind);
  }

  // Moved aside like the rest, the newcomer still leaves the new file to be
  // proven: an input that led nowhere at the look would now lead to it.
  Scratch d;
  d.all_inputs();
  d.link("egahires.lgo", "vgasetup.exe");
  const Result r = run(d, shimmed({"SHIM_SWAP=vgasetup.exe:setup.exe:symbolic:VGASETUP.~E0"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "egahires.lgo changed during the run: VGASETUP.EXE is not made.\r\n");
  EXPECT_EQ(r.out, full_out);
  EXPECT_TRUE(fs::is_symlink(d.path() / "vgasetup.exe")) << "the newcomer is put back";
  expect_nothing_aside(d, "a newcomer");

  // A newcomer in an old output's place, and the write then fails: the
  // name was never touched, so the newcomer stands there still, and the
  // new file is gone.
  Scratch old;
  old.all_inputs();
  old.put("vgasetup.exe", "an earlier run's vgasetup.exe");
  const Result full = run(old, shimmed({"SHIM_SWAP=vgasetup.exe:setup.exe:symbolic:VGASETUP.~E0", "SHIM_FULL=VGASETUP.~E0:0"}));
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "Could not write to VGASETUP.EXE.\r\n");
  EXPECT_TRUE(fs::is_symlink(old.path() / "vgasetup.exe")) << "the newcomer stays";
  expect_nothing_aside(old, "a newcomer, then a full disk");
}

// A spelling that cannot be moved aside, or looked at, refuses the output,
// though another spelling of it could go: every spelling is put back as it
// stood, and the name is not left with two spellings and a status of 0. So
// does a name of the program's own that cannot be looked at, where the
// file system cannot rename without replacing.
TEST(LinksTest, ASpellingThatCannotBeMovedRefusesTheOutput) {
  const std::vector<std::string> faults[] = {
      {"SHIM_RENAME_FAILS=vesa800.drv"},
      {"SHIM_RENAME_FAILS=VESA800.DRV"},
      {"SHIM_LSTAT_FAILS=vesa800.drv:5"},
      {"SHIM_NO_RENAME2=" + std::to_string(EINVAL), "SHIM_LSTAT_FAILS=VESA800.~D1:5"},
  };
  for (const std::vector<std::string>& settings : faults) {
    const std::string fault = settings.back();
    Scratch d;
    d.all_inputs();
    d.put("VESA800.DRV", "an old output");
    d.put("vesa800.drv", "another spelling");
    const Result r = run(d, shimmed(settings));
    EXPECT_EQ(r.status, 1) << fault;
    EXPECT_EQ(r.err, "Cannot open VESA800.DRV for write.\r\n") << fault;
    EXPECT_EQ(r.out, first_lines(after_driver_jobs)) << fault;
    EXPECT_EQ(d.file("VESA800.DRV"), "an old output") << fault;
    EXPECT_EQ(d.file("vesa800.drv"), "another spelling") << fault;
    expect_nothing_aside(d, fault);
  }
}

// A link whose text is long, or that leads far away, is only followed by
// the system: nothing about it refuses an output.
TEST(LinksTest, LongOrFarLinksRefuseNothing) {
  Scratch elsewhere;
  elsewhere.input("real.drv", driver.ega);
  struct Row {
    const char* what;
    std::function<void(Scratch&)> arrange;
  };
  const Row rows[] = {
      {"a link text of 1500 ./ parts",
       [](Scratch& d) {
         fs::create_directory(d.path() / "store");
         d.remove("EGAHIRES.DRV");
         d.input("store/real.drv", driver.ega);
         std::string dots;
         for (int i = 0; i < 1500; ++i) dots += "./";
         d.link("far", (dots + "store").c_str());
         d.link("EGAHIRES.DRV", ("far/" + dots + "real.drv").c_str());
       }},
      {"an absolute link to a file elsewhere",
       [&elsewhere](Scratch& d) { d.link("EGAHIRES.DRV", (elsewhere.path() / "real.drv").c_str()); }},
      {"a link back through .. and this directory's name",
       [](Scratch& d) {
         d.remove("EGAHIRES.DRV");
         d.input("store.drv", driver.ega);
         d.link("EGAHIRES.DRV", ("../" + d.path().filename().string() + "/store.drv").c_str());
       }},
  };
  for (const Row& row : rows)
    for (const bool again : {false, true}) {
      Scratch d;
      d.all_inputs();
      row.arrange(d);
      if (again) {
        ASSERT_EQ(run(d).status, 0) << row.what;
      }
      const Result r = run(d);
      EXPECT_EQ(r.status, 0) << row.what << (again ? ", again" : "");
      EXPECT_EQ(r.err, "") << row.what;
      expect_complete(d, row.what);
    }
}

// On a file system that shows links as the files they lead to, two names
// of one file that are not hard links refuse the output by their identity
// alone, where no chain can be seen; hard links of a plain file are
// still replaced.
TEST(LinksTest, TwoNamesOfOneFileThatAreNotHardLinks) {
  struct Row {
    const char* what;
    std::function<void(Scratch&)> arrange;
    std::string err;
    int out_lines;
  };
  const Row rows[] = {
      {"the driver, a link to its VGA output",
       [](Scratch& d) {
         d.remove("EGAHIRES.DRV");
         d.input("VGAHIRES.DRV", driver.ega);
         d.link("EGAHIRES.DRV", "VGAHIRES.DRV");
       },
       "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", after_vga_job},
      {"a companion, a link to another spelling of a copy",
       [](Scratch& d) {
         d.remove("egahires.grb");
         d.input("Vesa800.Grb", grb);
         d.link("egahires.grb", "Vesa800.Grb");
       },
       "vesa800.grb is the same file as egahires.grb.\r\n", after_all_jobs},
      {"a copy, a hard link to its source", [](Scratch& d) { d.hard_link("vgahires.grb", "egahires.grb"); }, "",
       after_all_jobs},
      // Shown as a file, a link to an input is moved aside all the same:
      // the input still opens, so it is replaced.
      {"a copy, a symbolic link to its source", [](Scratch& d) { d.link("vgahires.lgo", "egahires.lgo"); }, "",
       after_all_jobs},
  };
  // Where neither standard stream is a file, no input is asked for its
  // file at the start: the first output's move must ask first.
  for (const bool out_to_null : {false, true})
    for (const Row& row : rows) {
      const std::string what = std::string(row.what) + (out_to_null ? ", neither stream a file" : "");
      Scratch d;
      d.all_inputs();
      row.arrange(d);
      Launch how = shimmed({"SHIM_LINKS_AS_FILES=1"});
      if (out_to_null) no_stream_is_a_file(how);
      const Result r = run(d, how);
      EXPECT_EQ(r.status, row.err.empty() ? 0 : 1) << what;
      EXPECT_EQ(r.err, row.err) << what;
      EXPECT_EQ(r.out, out_to_null ? "" : first_lines(row.out_lines)) << what;
      if (row.err.empty()) expect_complete(d, what);
    }
}

// A second path to this directory, a bind mount of it elsewhere: a chain
// through it reaches this directory's names, which its device and inode
// tell; under a mirror that shows another device, the input's file is told
// by its inode, size and times. Mounting needs root, as CI runs the tests.
TEST(LinksTest, ASecondMountOfThisDirectory) {
  NEED_TOOL(geteuid() == 0, "a bind mount needs root");
  struct Row {
    const char* what;
    const char* input;
    const char* stands_for;  // the input name it stands for
    const char* through;     // the name under the mount the input leads to
    std::string err;
    int out_lines;
    bool exe_driver;
    bool mirror;  // the mount shows a device of its own, as a bindfs mirror does
  };
  const Row rows[] = {
      {"the driver, the only copy of it under its VGA output", "EGAHIRES.DRV", "EGAHIRES.DRV", "VGAHIRES.DRV",
       "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", after_vga_job, false, false},
      {"a companion that leads to an output before it is made", "Egahires.Lgo", "egahires.lgo", "VGAHIRES.EXE",
       "Cannot open egahires.lgo\r\n", after_vga_job, true, false},
      {"the driver under its VGA output, through a mirror", "EGAHIRES.DRV", "EGAHIRES.DRV", "VGAHIRES.DRV",
       "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", after_vga_job, false, true},
  };
  for (const Row& row : rows) {
    Scratch d, alias;
    d.all_inputs();
    if (row.exe_driver) {
      d.remove("EGAHIRES.DRV");
      d.input("EGAHIRES.EXE", driver.ega);
    } else {
      d.remove("EGAHIRES.DRV");
      d.input("VGAHIRES.DRV", driver.ega);
    }
    d.remove(row.stands_for);
    d.link(row.input, (alias.path() / row.through).c_str());
    Launch how = row.mirror ? shimmed({"SHIM_MIRROR=" + fs::canonical(alias.path()).string()}) : Launch{};
    how.bind_from = d.path().string();
    how.bind_at = alias.path().string();
    const Result r = run(d, how);
    ASSERT_NE(r.status, cannot_mount) << "the bind mount could not be made";
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    std::string out = first_lines(row.out_lines);
    if (row.exe_driver) out.replace(out.find("VGAHIRES.DRV from EGAHIRES.DRV"), 30, "VGAHIRES.EXE from EGAHIRES.EXE");
    EXPECT_EQ(r.out, out) << row.what;
  }
}

// A report into a file that only looks like one of the run's files, from
// what a mirror shows as another device: the same size and second as an
// input but other nanoseconds, the same size and time as a link under an
// output's name, which is no file, or as a folder under an input's name,
// which no input opens to, or empty and of an input's inode number, which
// another file system may give it. The run goes on, and the report is
// appended.
TEST(LinksTest, AReportIntoAFileElsewhereThatOnlyLooksLikeARunsFile) {
  struct Row {
    const char* what;
    const char* like;  // the name whose own lstat the report's file matches
    long nanoseconds;  // the report's, where the name's are 500000000
    bool empty_under_one_inode = false;  // the report empty, every file of inode 4242
    long seconds_later = 0;              // the report's time past the name's second
    bool like_is_a_folder = false;       // the name made a folder first
  };
  const Row rows[] = {
      {"the same size and second as an input, other nanoseconds", "egahires.grb", 600000000},
      {"the same size and time as a link under an output's name", "vgahires.lgo", 500000000},
      {"empty, under an input's inode number", "egahires.grb", 500000000, true},
      {"the same size and nanoseconds as an input, another second", "egahires.grb", 500000000, false, 1},
      {"the same size and time as a folder under an input's name", "EGAHIRES.EXE", 500000000, false, 0, true},
  };
  for (const Row& row : rows) {
    Scratch d, elsewhere;
    d.all_inputs();
    d.input("kept", "a file the link leads to");
    d.link("vgahires.lgo", "kept");
    if (row.like_is_a_folder) d.directory(row.like);
    const timespec at[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / row.like).c_str(), at, AT_SYMLINK_NOFOLLOW), 0) << row.what;
    struct stat like;
    ASSERT_EQ(lstat((d.path() / row.like).c_str(), &like), 0) << row.what;
    const std::string before(row.empty_under_one_inode ? 0 : static_cast<std::size_t>(like.st_size), 'r');
    elsewhere.put("report", before);
    const timespec report_at[2] = {at[0], {1700000000 + row.seconds_later, row.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (elsewhere.path() / "report").c_str(), report_at, 0), 0) << row.what;
    Launch how = shimmed({"SHIM_MIRROR=" + fs::canonical(elsewhere.path()).string()});
    if (row.empty_under_one_inode) {
      how.env.push_back("SHIM_INODE=4242");
      how.err_through_pipe = true;  // a file here would share the device and the number with the inputs
    }
    how.stdout_into = (elsewhere.path() / "report").string();
    how.into_kept = true;
    const Result r = run(d, how);
    EXPECT_EQ(r.status, 0) << row.what;
    EXPECT_EQ(r.err, "") << row.what;
    expect_complete(d, row.what);
    EXPECT_EQ(elsewhere.file("report"), before + full_out) << row.what;
  }
}

// ">> ELSEWHERE/report", where a mirror shows an input under a device and
// an inode of its own: the same size and time tell it, to the second where
// the mirror keeps no finer time, and at the same size the same bytes
// tell it whatever time the mirror shows. Where the report may be either
// of two of the run's files, both are named. Nothing is made.
TEST(LinksTest, AReportIntoAnInputThatAMirrorShowsIsToldBySizeAndTimeOrBytes) {
  struct Row {
    const char* what;
    long nanoseconds;  // the report's, where the input's are 500000000
    long seconds_later;
    bool old_copy_alike = false;  // an old vgahires.grb of the input's bytes and time
    std::string err = "Standard output goes into egahires.grb, an input: nothing is made.\r\n";
  };
  const Row rows[] = {
      {"the same nanoseconds", 500000000, 0},
      {"whole seconds", 0, 0},
      {"another time, the same bytes", 500000000, 5},
      {"the same as an input and an old copy", 500000000, 0, true,
       "Standard output goes into egahires.grb or vgahires.grb: nothing is made.\r\n"},
  };
  for (const Row& row : rows) {
    Scratch d, elsewhere;
    d.all_inputs();
    const timespec at[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
    if (row.old_copy_alike) {
      d.put("vgahires.grb", grb);
      d.keeps("vgahires.grb", grb);
      ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / "vgahires.grb").c_str(), at, 0), 0) << row.what;
    }
    ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / "egahires.grb").c_str(), at, 0), 0) << row.what;
    elsewhere.put("report", grb);
    const timespec report_at[2] = {at[0], {1700000000 + row.seconds_later, row.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (elsewhere.path() / "report").c_str(), report_at, 0), 0) << row.what;
    const std::set<std::string> before = d.listing();
    Launch how = shimmed({"SHIM_MIRROR=" + fs::canonical(elsewhere.path()).string()});
    how.stdout_into = (elsewhere.path() / "report").string();
    how.into_kept = true;
    const Result r = run(d, how);
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(d.listing(), before) << row.what;
    EXPECT_EQ(elsewhere.file("report"), grb) << row.what;
  }
}

// "hiresgen > VGAHIRES.LGO": the report would go into the file that the
// output replaces, and be lost with it; nothing is made, in any spelling,
// with ">" or ">>", and over a file of an earlier run; unlisted, under an
// exact name.
TEST(LinksTest, StandardOutputRedirectedIntoAnOutput) {
  for (const bool unlisted : {false, true})
    for (const char* name : {"VGAHIRES.DRV", "VGAHIRES.EXE", "VGAHIRES.LGO", "vgasetup.exe", "Vesa800.Lgo", "vesa800.lgo"})
      for (const bool kept : {false, true}) {
        if (unlisted && outputs.count(name) == 0) continue;  // unlisted, only exact names are seen
        const std::string row = std::string(kept ? ">> " : "> ") + name + (unlisted ? ", unlisted" : "");
        Scratch d;
        d.all_inputs();
        if (kept) d.put(name, "an earlier run's output");
        Launch how = unlisted ? shimmed({"SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)}) : Launch{};
        how.stdout_into = name;
        how.into_kept = kept;
        const std::set<std::string> before = with(d.listing(), {name});
        const Result r = run(d, how);
        EXPECT_EQ(r.status, 1) << row;
        EXPECT_EQ(r.err, "Standard output goes into " + std::string(name) + ", an output: nothing is made.\r\n") << row;
        EXPECT_EQ(d.file(name), kept ? "an earlier run's output" : "") << row;
        EXPECT_EQ(d.listing(), before) << row;
      }

  // Each of six spellings of an output is a name of the report's file: the
  // first in byte order is named, whichever the listing gives first.
  Scratch d;
  d.all_inputs();
  d.put("vesa800.lgo", "an earlier run's output");
  for (const char* name : {"Vesa800.Lgo", "VESA800.LGO", "vesa800.LGO", "VESA800.lgo", "vEsA800.lGo"})
    d.hard_link(name, "vesa800.lgo");
  const std::set<std::string> before = d.listing();
  Launch how;
  how.stdout_into = "vesa800.lgo";
  how.into_kept = true;
  const Result r = run(d, how);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Standard output goes into VESA800.LGO, an output: nothing is made.\r\n");
  EXPECT_EQ(d.listing(), before);
}

// What a run over a directory it cannot read whole must do: the exact
// names are cleared and made as new files, so an output that is a link to
// another spelling of an input is replaced, and that spelling keeps its
// bytes.
struct Unlisted {
  const char* what;
  std::function<void(Scratch&)> arrange;
};

const Unlisted unlisted_rows[] = {
    {"plain files, outputs there before",
     [](Scratch& d) {
       for (const std::string& name : outputs) d.put(name, std::string(50000, 'z'));
     }},
    {"a driver output, a hard link to another spelling",
     [](Scratch& d) {
       d.input("egahires.drv", "another spelling");
       d.hard_link("VGAHIRES.DRV", "egahires.drv");
     }},
    {"the setup output, a symbolic link to another spelling",
     [](Scratch& d) {
       d.input("SETUP.EXE", "another spelling");
       d.link("vgasetup.exe", "SETUP.EXE");
     }},
    {"a copy, a hard link to another spelling",
     [](Scratch& d) {
       d.input("EGAHIRES.GRB", "another spelling");
       d.hard_link("vgahires.grb", "EGAHIRES.GRB");
     }},
};

TEST(LinksTest, ADirectoryThatCannotBeReadWholeStillLosesNoInput) {
  const std::pair<const char*, std::string> faults[] = {
      {"opendir fails with EMFILE", "SHIM_OPENDIR_FAILS=" + std::to_string(EMFILE)},
      {"the first readdir fails with EIO", "SHIM_READDIR_FAILS=0," + std::to_string(EIO)},
      {"a readdir fails with EIO part-way", "SHIM_READDIR_FAILS=3," + std::to_string(EIO)},
  };
  for (const auto& [fault, env] : faults)
    for (const Unlisted& row : unlisted_rows) {
      const std::string what = std::string(fault) + ": " + row.what;
      Scratch d;
      d.all_inputs();
      row.arrange(d);
      const Result r = run(d, shimmed({env}));
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.err, "") << what;
      expect_complete(d, what);
    }
}

// Gives the directory and everything in it to nobody, who runs the
// program: the tests run as root in CI, where a mode means nothing.
void give_to_nobody(const Scratch& d) {
  if (geteuid() != 0) return;
  ASSERT_EQ(lchown(d.path().c_str(), nobody, nobody), 0);
  for (const std::string& name : d.listing()) ASSERT_EQ(lchown((d.path() / name).c_str(), nobody, nobody), 0) << name;
}

// Execute and write, no read: the exact names open, the listing fails, and
// the run still makes every output.
TEST(LinksTest, ADirectoryWithoutReadPermission) {
  for (const Unlisted& row : unlisted_rows) {
    Scratch d;
    d.all_inputs();
    row.arrange(d);
    give_to_nobody(d);
    ASSERT_EQ(chmod(d.path().c_str(), 0311), 0);
    const Result r = run(d, as_nobody());
    ASSERT_EQ(chmod(d.path().c_str(), 0700), 0);
    EXPECT_EQ(r.status, 0) << row.what;
    EXPECT_EQ(r.err, "") << row.what;
    expect_complete(d, row.what);
  }
}

// An output that cannot be replaced is refused and left as it was: in a
// directory that may not be written, or a file the user may not write,
// links followed; a file of mode 444 also when root runs the program,
// whom no mode stops from writing. The files of an earlier run are there.
TEST(LinksTest, AnOutputThatMayNotBeReplacedIsLeftAsItWas) {
  struct Row {
    const char* what;
    mode_t directory_mode;
    const char* read_only;  // a file made mode 444, or null
    const char* name;       // the output refused
    std::string err;
    int out_lines;
    bool as_the_tests_user = false;  // run as whoever runs the tests, root in CI
  };
  const Row rows[] = {
      {"a read-only directory", 0555, nullptr, "VGAHIRES.DRV", "Cannot open VGAHIRES.DRV for write.\r\n", after_vga_job},
      {"an output of mode 444", 0755, "vgasetup.exe", "vgasetup.exe", "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs},
      {"a copy of mode 444", 0755, "vesa800.grb", "vesa800.grb", "Cannot open vesa800.grb\r\n", after_all_jobs},
      {"a link to a file of mode 444", 0755, "kept", "vgahires.lgo", "Cannot open vgahires.lgo\r\n", after_all_jobs},
      {"an output of mode 444, run by the tests' user", 0755, "vgasetup.exe", "vgasetup.exe",
       "Cannot open VGASETUP.EXE for write.\r\n", after_all_jobs, true},
      {"a link to a file of mode 444, run by the tests' user", 0755, "kept", "vgahires.lgo",
       "Cannot open vgahires.lgo\r\n", after_all_jobs, true},
  };
  for (const Row& row : rows) {
    Scratch d;
    d.all_inputs();
    for (const std::string& name : outputs) d.put(name, "an earlier run's " + name);
    d.input("kept", "a file the link leads to");
    d.link("vgahires.lgo", "kept");
    if (row.read_only != nullptr) {
      ASSERT_EQ(chmod((d.path() / row.read_only).c_str(), 0444), 0);
    }
    if (!row.as_the_tests_user) give_to_nobody(d);
    ASSERT_EQ(chmod(d.path().c_str(), row.directory_mode), 0);
    const Result r = run(d, row.as_the_tests_user ? Launch{} : as_nobody());
    ASSERT_EQ(chmod(d.path().c_str(), 0700), 0);
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.err, row.err) << row.what;
    EXPECT_EQ(r.out, first_lines(row.out_lines)) << row.what;
    const std::string earlier = std::string(row.name) == "vgahires.lgo" ? "a file the link leads to" : "an earlier run's " + std::string(row.name);
    EXPECT_EQ(d.file(row.name), earlier) << row.what;
    if (row.directory_mode == 0555) {
      for (const std::string& name : outputs) {
        const std::string was = name == "vgahires.lgo" ? "a file the link leads to" : "an earlier run's " + name;
        EXPECT_EQ(d.file(name), was) << row.what;
      }
    }
  }
}

// A full disk, a short write and a close that fails, each under one
// output's new file, stop the run with "Could not write to": the write and the close
// are checked apart, and a write that moves part of its bytes goes on. The
// output that failed is gone, and what stood under its name before the run
// stands there again. A call a signal interrupts is made again, and an
// input only read from loses nothing when its close fails.
TEST(LinksTest, WritesThatFailOrFallShort) {
  struct Row {
    const char* what;
    Launch how;
    const char* output;  // the output that fails, if any
    std::string err;
    int out_lines;
  };
  const Row rows[] = {
      {"the disk fills under the VGA driver", shimmed({"SHIM_FULL=VGAHIRES.~D0:20"}), "VGAHIRES.DRV",
       "Could not write to VGAHIRES.DRV.\r\n", after_vga_job},
      {"the disk fills under the setup program", shimmed({"SHIM_FULL=VGASETUP.~E0:0"}), "vgasetup.exe",
       "Could not write to VGASETUP.EXE.\r\n", after_all_jobs},
      {"the disk fills under the last copy", shimmed({"SHIM_FULL=VESA800.~L0:3"}), "vesa800.lgo",
       "Could not write to vesa800.lgo.\r\n", after_all_jobs},
      {"the close of the VESA driver fails", shimmed({"SHIM_CLOSE_FAILS=VESA800.~D0"}), "VESA800.DRV",
       "Could not write to VESA800.DRV.\r\n", after_driver_jobs},
      {"the close of a copy fails", shimmed({"SHIM_CLOSE_FAILS=VGAHIRES.~G0"}), "vgahires.grb",
       "Could not write to vgahires.grb.\r\n", after_all_jobs},
      {"every write moves at most 7 bytes", shimmed({"SHIM_WRITE_AT_MOST=7"}), nullptr, "", after_all_jobs},
      {"every write to a copy moves nothing", shimmed({"SHIM_WRITES_NOTHING=VGAHIRES.~L0"}), "vgahires.lgo",
       "Could not write to vgahires.lgo.\r\n", after_all_jobs},
      {"every other read and write is interrupted", shimmed({"SHIM_INTERRUPTED=1"}), nullptr, "", after_all_jobs},
      {"the close of the setup program fails", shimmed({"SHIM_CLOSE_FAILS=setup.exe"}), nullptr, "", after_all_jobs},
  };
  for (const Row& row : rows)
    for (const bool over_old : {false, true}) {
      const std::string what = std::string(row.what) + (over_old ? ", over an earlier run" : "");
      Scratch d;
      d.all_inputs();
      if (over_old)
        for (const std::string& name : outputs) d.put(name, "an earlier run's " + name);
      const Result r = run(d, row.how);
      EXPECT_EQ(r.err, row.err) << what;
      expect_nothing_aside(d, what);
      if (row.output == nullptr) {
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.out, full_out) << what;
        expect_complete(d, what);
        continue;
      }
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.out, first_lines(row.out_lines)) << what;
      if (over_old) {
        EXPECT_EQ(d.file(row.output), "an earlier run's " + std::string(row.output)) << what;
      } else {
        EXPECT_FALSE(fs::exists(d.path() / row.output)) << what;
      }
    }
}

// The old file stays under its name until the new one is whole: a close
// that fails leaves it there, and takes the new file away, on a file
// system with an exchange and on one without. A name of another program's
// own is left alone.
TEST(LinksTest, AnOldFileStaysUnderItsNameUntilTheNewOneIsWhole) {
  for (const bool exchange : {true, false}) {
    Scratch d;
    d.all_inputs();
    d.put("VGAHIRES.DRV", "an earlier run's VGAHIRES.DRV");
    d.input("HIRESGEN.~00", "left by an earlier version");
    std::vector<std::string> settings = {"SHIM_CLOSE_FAILS=VGAHIRES.~D0"};
    if (!exchange) settings.push_back("SHIM_NO_EXCHANGE=" + std::to_string(EINVAL));
    const Result r = run(d, shimmed(settings));
    EXPECT_EQ(r.status, 1) << exchange;
    EXPECT_EQ(r.err, "Could not write to VGAHIRES.DRV.\r\n") << exchange;
    EXPECT_EQ(d.file("VGAHIRES.DRV"), "an earlier run's VGAHIRES.DRV") << exchange;
    EXPECT_EQ(d.file("HIRESGEN.~00"), "left by an earlier version") << exchange;
    expect_nothing_aside(d, exchange ? "with an exchange" : "without an exchange");
  }
}

// The old file that cannot be removed once its new output stands: the run
// says which file is left and what it holds, and stops with status 1; the
// next run removes it and says so. With an exchange the old file is left
// under the name the new one was made under, without one under the next.
TEST(LinksTest, AnOldFileThatCannotBeRemovedIsNamedAndFailsTheRun) {
  for (const bool exchange : {true, false}) {
    const std::string left = exchange ? "VGAHIRES.~D0" : "VGAHIRES.~D1";
    Scratch d;
    d.all_inputs();
    for (const std::string& name : with(derived, copies)) d.put(name, "an earlier run's " + name);
    std::vector<std::string> settings = {"SHIM_UNLINK_FAILS=" + left};
    if (!exchange) settings.push_back("SHIM_NO_EXCHANGE=" + std::to_string(EINVAL));
    const Result r = run(d, shimmed(settings));
    EXPECT_EQ(r.status, 1) << left;
    EXPECT_EQ(r.err, "Could not remove " + left + ", which holds the old VGAHIRES.DRV.\r\n") << left;
    EXPECT_EQ(r.out, first_lines(after_vga_job)) << left;
    EXPECT_EQ(d.file("VGAHIRES.DRV"), driver.vga) << left;
    EXPECT_EQ(d.file(left), "an earlier run's VGAHIRES.DRV") << left;

    const Result again = d.run();
    EXPECT_EQ(again.status, 0) << left;
    EXPECT_EQ(again.out, first_lines(after_vga_job) + "Removed what a run cut short left of VGAHIRES.DRV.\r\n" +
                             full_out.substr(first_lines(after_vga_job).size()))
        << left;
    expect_complete(d, left);
  }
}

// The kernel's own limit on a file's size, as "ulimit -f 20" sets it with
// SIGXFSZ ignored: a driver of 39000 bytes cannot be written whole, and
// no part of it is left.
TEST(LinksTest, AFileSizeLimitFailsTheWrite) {
  Scratch d;
  d.all_inputs();
  std::string big = driver.ega;
  big.resize(39000, '\x90');
  d.input("EGAHIRES.DRV", big);
  Launch how;
  how.file_size_limit = 20 * 1024;
  const Result r = run(d, how);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Could not write to VGAHIRES.DRV.\r\n");
  EXPECT_FALSE(fs::exists(d.path() / "VGAHIRES.DRV"));
}

// One look at the directory serves the whole run: every lookup, every
// spelling, every output made.
TEST(LinksTest, TheDirectoryIsReadOncePerRun) {
  Scratch d;
  d.all_inputs();
  d.input("EGAHIRES.EXE", "an unread driver");
  d.input("SETUP.EXE", "another spelling");
  d.put("Vesa800.Drv", "an old output");
  const std::string log = d.path().string() + ".log";
  const Result r = run(d, shimmed({"SHIM_LOG=" + log}));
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
