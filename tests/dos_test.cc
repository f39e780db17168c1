// hiresgen.com in DOSBox against the POSIX build: the same inputs must give
// the same files, the same standard output and the same exit status. DOS
// shows standard error on the screen only, so it is not compared here.
//
// DOSBox runs headless (SDL_VIDEODRIVER=dummy, configuration
// tests/dos/dosbox.conf). The cases: the sample directory, also from the
// kit's floppy image; /? (after a space and against the name), -V after an
// ignored word, --help from the floppy and words it ignores; .EXE-only
// inputs; setup.exe missing; inputs of 40000 and 40001 bytes; a directory
// under an input or an output name; and less than 64 KB left by LOADFIX.
//
// Over host directories, where every input must keep its bytes, ERRORLEVEL
// 0 must come with POSIX's files on a link-free copy, a failed run must
// leave the directory as it was, and nothing may appear outside it: a
// de-duplicated directory, outputs that are hard or symbolic links to
// inputs or to a file elsewhere, links to nothing, two host spellings of an
// output (vgahires.grb and VGAHIRES.GRB) both linked to an input, a
// directory that DOSBox's user may not write with an output linked to an
// input (DOSBox runs as nobody when the tests run as root; it answers the
// refused delete with "file not found"), a FIFO under an output's name in
// such a directory, an output's old file that DOSBox's user may not write
// in a directory it may, and a full host disk (a 64 KB tmpfs the test
// mounts, so it needs root), whose writes DOSBox loses at the close.
//
// On FAT images (mkfs.fat, mcopy, and fsck.fat -n to find the file system
// whole): a nearly full 360 KB floppy, where the driver is not made; a 1.44
// MB floppy with room for five of the seven outputs and their directory,
// whose four inputs must survive; a folder whose last cluster is full on a
// floppy with exactly the outputs' clusters free, where the last output is
// not made; the report redirected to a full floppy (> A:\REPORT.TXT), lost
// rather than laid over its root directory; the report redirected into an
// output or an input (> VGAHIRES.LGO, >> EGAHIRES.DRV), refused with nothing
// made; a volume label spelled as an output's name, which leaves the old
// file aside; and a read-only file under an output's name (mattrib +r),
// which must stay as it was. The floppy cases
// that DOSBox-X runs too are rows of tests/dos/floppy.h.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <vector>
#include <string>

#include "tests/dos/floppy.h"
#include "tests/fixtures.h"
#include "tests/missing_tool.h"

namespace {

using namespace fixtures;

// Every entry of a directory under its DOS name, with its bytes; a second
// entry under the same DOS name is kept apart, so that it shows. A FIFO is
// named, not read, which would wait for ever.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = upper(e.path().filename());
    while (files.count(name) != 0) name += " (again)";
    files[name] = e.is_directory() ? "<directory>" : e.is_fifo() ? "<fifo>" : read_file(e.path());
  }
  return files;
}

// One run of hiresgen.com in DOSBox, with the program and its output on D:.
struct DosRun {
  std::string mount;                // mounts the directory to run in
  std::string drive;                // as this drive
  std::vector<std::string> before = {};  // DOS commands on lines of their own before the program
  std::vector<std::string> after = {};   // and after it; then NEXT.TXT is written on D:
  std::string program = "D:\\HIRESGEN.COM";
  bool unprivileged = false;        // DOSBox runs as nobody, where the tests run as root
  std::string report = "D:\\OUT.TXT";  // the file that takes standard output, read back when on D:
  const char* redirect = ">";            // or ">>", which appends to it
};

Result run_dos(const DosRun& run, std::string* next = nullptr) {
  Scratch tool;
  fs::copy_file(HIRESGEN_COM, tool.path() / "HIRESGEN.COM");
  // Everything DOSBox reads and writes of its own is here, where nobody
  // may reach it too.
  fs::copy_file(DOSBOX_CONF, tool.path() / "dosbox.conf");
  if (run.unprivileged) fs::permissions(tool.path(), fs::perms::all);
  const std::string t = tool.path().string();
  Launch how;
  how.env = {"HOME=" + t, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  how.unprivileged = run.unprivileged;
  how.instead = {"timeout", "120", "dosbox", "-conf", t + "/dosbox.conf", "-c", "mount d " + t, "-c", run.mount,
                 "-c", run.drive + ":"};
  std::vector<std::string> lines = run.before;
  lines.push_back(run.program + " " + run.redirect + " " + run.report);
  lines.push_back("IF ERRORLEVEL 1 ECHO 1 > D:\\RC.TXT");
  lines.insert(lines.end(), run.after.begin(), run.after.end());
  lines.push_back("ECHO next > D:\\NEXT.TXT");
  lines.push_back("exit");
  for (const std::string& line : lines) how.instead.insert(how.instead.end(), {"-c", line});
  how.seconds = 130;  // DOSBox's own timeout, above, ends a run that hangs first
  const Result dosbox = Running(tool.path(), how).wait();
  Result r;
  if (dosbox.status != 0 || !fs::exists(tool.path() / "RC.TXT")) {
    ADD_FAILURE() << "DOSBox did not run the program (status " << dosbox.status << "):\n" << dosbox.out << dosbox.err;
    return r;
  }
  // The redirection of an IF line is made whatever the outcome; only a
  // status of 1 or more writes into it.
  r.status = read_file(tool.path() / "RC.TXT").rfind("1", 0) == 0 ? 1 : 0;
  if (run.report.rfind("D:", 0) == 0) r.out = read_file(tool.path() / run.report.substr(3));
  if (next != nullptr) *next = read_file(tool.path() / "NEXT.TXT");
  return r;
}

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NEED_TOOL(have("dosbox"), "dosbox is not installed; the DOS program is not run");
  }
};

struct Case {
  const char* what;
  std::function<void(Scratch&)> arrange;
  bool from_kit = false;  // the program is the DOS kit floppy's, run as a user would
  const char* tail = "";  // typed after the program's name; the POSIX program gets its words
};

// The words of a command tail, split at spaces as DOS hands them over.
std::vector<std::string> words_of(const std::string& tail) {
  std::vector<std::string> words;
  std::istringstream in(tail);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DosAgreesTest : public DosTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DosAgreesTest, SameFilesOutputAndStatus) {
  DosRun run{"mount c ", "C"};
  if (GetParam().from_kit) {
    NEED_TOOL(fs::exists(DOS_KIT_IMAGE), DOS_KIT_IMAGE " was not made (no mtools or dosfstools)");
    // The kit's floppy as drive A:, the directory as C:, and C:\> A:\HIRESGEN.
    run.before = {"imgmount a \"" DOS_KIT_IMAGE "\" -t floppy"};
    run.program = "A:\\HIRESGEN";
  }
  Scratch posix, dos;
  GetParam().arrange(posix);
  GetParam().arrange(dos);
  const Result expected = posix.run(words_of(GetParam().tail));
  run.mount += dos.path().string();
  run.program += GetParam().tail;
  const Result got = run_dos(run);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
}

void sample(Scratch& d) {
  for (const char* name : run_inputs::all) d.input(name, read_file(fs::path(SAMPLE_DIR) / name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosAgreesTest,
    ::testing::Values(
        Case{"sample_directory", sample},
        Case{"sample_directory_from_the_kit_floppy", sample, true},
        Case{"exe_only",
             [](Scratch& d) {
               d.all_inputs();
               d.remove("EGAHIRES.DRV");
               d.input("EGAHIRES.EXE", driver.ega);
             }},
        Case{"directory_under_the_drv_name",
             [](Scratch& d) {
               d.all_inputs();
               d.directory("EGAHIRES.DRV");
               d.input("EGAHIRES.EXE", driver.ega);
             }},
        Case{"setup_missing",
             [](Scratch& d) {
               d.all_inputs();
               d.remove("setup.exe");
             }},
        Case{"input_of_40001_bytes",
             [](Scratch& d) {
               d.all_inputs();
               d.input("setup.exe", setup.in + std::string(40001 - setup.in.size(), '\0'));
             }},
        Case{"input_of_40000_bytes",
             [](Scratch& d) {
               d.all_inputs();
               d.input("EGAHIRES.DRV", driver.ega + std::string(40000 - driver.ega.size(), '\x90'));
             }},
        Case{"directory_under_an_output_name",
             [](Scratch& d) {
               d.all_inputs();
               d.directory("VESA800.DRV");
             }},
        // The usage and the version, which touch no file, and words the
        // program ignores; each compared with the POSIX program's.
        Case{"usage_asked", sample, false, " /?"},
        Case{"usage_asked_with_the_switch_against_the_name", sample, false, "/?"},
        Case{"version_asked_after_an_ignored_word", sample, false, "   x   -V"},
        Case{"usage_asked_from_the_kit_floppy", sample, true, " --help"},
        Case{"other_words_ignored", sample, false, " /x --helpme -v"}),
    [](const auto& info) { return std::string(info.param.what); });

// Host links under the program's names, which DOSBox passes through to DOS:
// each output must break its link, never write through it. The POSIX run
// over the same inputs without links gives the files and the output; the
// scratch directory checks every input byte for byte when it goes, and
// nothing may appear in the directory that dangling links point into.
struct LinkCase {
  const char* what;
  std::function<void(Scratch&)> inputs;
  std::function<void(Scratch& dir, const fs::path& outside)> links;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

class DosLinkTest : public DosTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DosLinkTest, OutputsBreakTheirLinks) {
  Scratch posix, dos, outside;
  GetParam().inputs(posix);
  GetParam().inputs(dos);
  GetParam().links(dos, outside.path());
  const Result expected = posix.run();
  ASSERT_EQ(expected.status, 0);
  const Result got = run_dos({"mount c " + dos.path().string(), "C"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
  EXPECT_EQ(outside.listing(), std::set<std::string>{}) << "a file appeared at the far end of a link";
}

// What `hardlink .` does: each regular file whose bytes equal an earlier
// one's, in name order, becomes a hard link to it. Returns the links made.
int link_identical_files(const fs::path& dir) {
  std::map<std::string, std::string> first;  // bytes to the first name that holds them
  std::set<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path());
  int made = 0;
  for (const fs::path& name : names) {
    const auto [at, fresh] = first.emplace(read_file(name), name.string());
    if (fresh) continue;
    fs::remove(name);
    if (::link(at->second.c_str(), name.c_str()) == 0) ++made;
  }
  return made;
}

void other_exe(Scratch& d) {
  d.all_inputs();
  d.input("EGAHIRES.EXE", driver.vesa);  // any bytes but the .DRV's
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosLinkTest,
    ::testing::Values(
        LinkCase{"deduplicated_after_a_posix_run", &Scratch::all_inputs,
                 [](Scratch& d, const fs::path&) {
                   ASSERT_EQ(d.run().status, 0);
                   // Each copy, and the file it was copied from, becomes one.
                   EXPECT_EQ(link_identical_files(d.path()), 4);
                 }},
        LinkCase{"driver_output_a_symbolic_link_to_the_ega_driver", &Scratch::all_inputs,
                 [](Scratch& d, const fs::path&) { d.link("VGAHIRES.DRV", "EGAHIRES.DRV"); }},
        LinkCase{"setup_output_in_capitals_a_hard_link_to_setup", &Scratch::all_inputs,
                 [](Scratch& d, const fs::path&) { d.hard_link("VGASETUP.EXE", "setup.exe"); }},
        LinkCase{"driver_outputs_linked_to_the_exe_while_the_drv_is_read", other_exe,
                 [](Scratch& d, const fs::path&) {
                   d.hard_link("VGAHIRES.DRV", "EGAHIRES.EXE");
                   d.link("VESA800.DRV", "EGAHIRES.EXE");
                 }},
        LinkCase{"dangling_links_under_a_driver_output_and_a_copy", &Scratch::all_inputs,
                 [](Scratch& d, const fs::path& outside) {
                   d.link("VESA800.DRV", (outside / "VESA800.DRV").c_str());
                   d.link("vgahires.lgo", (outside / "vgahires.lgo").c_str());
                 }}),
    [](const auto& info) { return std::string(info.param.what); });

// DOSBox's own DOS with less than 64 KiB left: LOADFIX holds the rest, on
// a line of its own, since a program run through LOADFIX reports no
// ERRORLEVEL. The program refuses, makes nothing, and DOS goes on.
TEST_F(DosTest, TooLittleMemoryIsRefused) {
  Scratch dir;
  dir.all_inputs();
  const std::set<std::string> before = dir.listing();
  std::string next;
  const Result got = run_dos({"mount c " + dir.path().string(), "C", {"LOADFIX -580"}, {"LOADFIX -F"}}, &next);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(dir.listing(), before);
  EXPECT_EQ(next.substr(0, 4), "next") << "DOSBox did not run the next command";
}

// Host directories where a delete, a create or a close does not do what
// DOS asks: each output must be a new file or nothing, never a write
// through a link. The POSIX run on a link-free copy, with the output that
// DOS cannot make blocked there too, gives the status and the output; a
// run that fails must leave the directory as it was, one that succeeds
// must leave POSIX's files.
// What the emulator's user may not write, when it runs as another: the
// directory, with its files writable, or the one file that the case names,
// in a directory that anyone may write.
enum class Unwritable { nothing, directory, file };

struct HostCase {
  const char* what;
  std::function<void(Scratch& dir, Scratch& outside)> links;  // added to the inputs, for DOS only
  std::function<void(Scratch&)> blocked = {};  // what POSIX may not make, if DOS may not either
  Unwritable unwritable = Unwritable::nothing;
  const char* unwritable_file = "";
};

void PrintTo(const HostCase& c, std::ostream* os) { *os << c.what; }

class DosHostTest : public DosTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P(DosHostTest, InputsKeepTheirBytes) {
  Scratch posix, dos, outside;
  posix.all_inputs();
  dos.all_inputs();
  GetParam().links(dos, outside);
  if (GetParam().blocked) GetParam().blocked(posix);
  const Result expected = posix.run();
  const auto before = snapshot(dos.path());
  const auto outside_before = outside.listing();
  const Unwritable unwritable = GetParam().unwritable;
  if (unwritable == Unwritable::directory) {
    // The files may be written, the directory may not: only the delete is refused.
    for (const auto& e : fs::directory_iterator(dos.path())) fs::permissions(e.path(), fs::perms(0666));
    fs::permissions(dos.path(), geteuid() == 0 ? fs::perms(0755) : fs::perms(0555));
  }
  if (unwritable == Unwritable::file) {
    // The file may not be written, the directory may: only the delete goes through.
    fs::permissions(dos.path() / GetParam().unwritable_file, fs::perms(0444));
    fs::permissions(dos.path(), fs::perms::all);
  }
  const Result got = run_dos({"mount c " + dos.path().string(), "C", {}, {}, "D:\\HIRESGEN.COM",
                              unwritable != Unwritable::nothing});
  fs::permissions(dos.path(), fs::perms(0755));
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  if (got.status == 0)
    EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
  else
    EXPECT_EQ(snapshot(dos.path()), before);
  EXPECT_EQ(outside.listing(), outside_before) << "a file appeared outside the directory";
}

// A directory that holds a file: no program may make a file under its name.
std::function<void(Scratch&)> blocked(const std::string& name) {
  return [name](Scratch& d) {
    d.directory(name);
    d.put(name + "/KEEP", "");
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosHostTest,
    ::testing::Values(
        // As a Linux run and a DOS run, de-duplicated, leave them: the
        // delete takes one spelling, the name then opens the other.
        HostCase{"two_spellings_of_a_copy_both_hard_links_to_its_input",
                 [](Scratch& d, Scratch&) {
                   d.hard_link("vgahires.grb", "egahires.grb");
                   d.hard_link("VGAHIRES.GRB", "egahires.grb");
                 }},
        HostCase{"two_spellings_of_each_driver_output_linked_to_the_ega_driver",
                 [](Scratch& d, Scratch& outside) {
                   d.hard_link("VGAHIRES.DRV", "EGAHIRES.DRV");
                   d.hard_link("vgahires.drv", "EGAHIRES.DRV");
                   outside.input("EGAHIRES.DRV", driver.ega);
                   d.link("VESA800.DRV", (outside.path() / "EGAHIRES.DRV").c_str());
                   d.link("Vesa800.drv", "EGAHIRES.DRV");
                 }},
        // DOSBox answers a refused delete with "file not found".
        HostCase{"unwritable_directory_driver_output_a_hard_link_to_the_ega_driver",
                 [](Scratch& d, Scratch&) { d.hard_link("VGAHIRES.DRV", "EGAHIRES.DRV"); }, blocked("VGAHIRES.DRV"),
                 Unwritable::directory},
        HostCase{"unwritable_directory_driver_output_a_symbolic_link_to_setup",
                 [](Scratch& d, Scratch&) { d.link("VGAHIRES.DRV", "setup.exe"); }, blocked("VGAHIRES.DRV"),
                 Unwritable::directory},
        // Opened for reading, a FIFO waits for a writer for ever; it is
        // opened for reading and writing, its delete refused, and it stays.
        HostCase{"unwritable_directory_a_fifo_under_the_vga_driver_output",
                 [](Scratch& d, Scratch&) { ASSERT_EQ(mkfifo((d.path() / "VGAHIRES.DRV").c_str(), 0666), 0); },
                 blocked("VGAHIRES.DRV"), Unwritable::directory},
        // DOSBox would delete a host file that it may not write: opened for
        // writing first, it is refused as the Linux build refuses it.
        HostCase{"a_driver_output_the_emulator_may_not_write",
                 [](Scratch& d, Scratch&) { d.put("VGAHIRES.DRV", "an old VGA driver"); }, blocked("VGAHIRES.DRV"),
                 Unwritable::file, "VGAHIRES.DRV"}),
    [](const auto& info) { return std::string(info.param.what); });

// hiresgen.com in DOSBox on a floppy image as drive A:, from its root.
Result run_on(const Floppy& floppy) { return run_dos({"imgmount a " + floppy.image() + " -t floppy", "A"}); }

const auto& input_names = run_inputs::all;

// The cases that every emulator runs on a floppy, in DOSBox's own FAT code.
class DosFloppyTest : public DosTest, public ::testing::WithParamInterface<FloppyCase> {};

TEST_P(DosFloppyTest, AgreesWithPosix) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  run_case(GetParam(), run_on, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosFloppyTest, ::testing::ValuesIn(floppy_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Room on a FAT image for five of the seven outputs and one cluster more:
// the sixth finds too few and is not made, where a file with none would
// be written over the root directory and its entries lost.
TEST_F(DosTest, DiskWithRoomForSomeOutputsKeepsItsInputs) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  Scratch whole;  // what each output must hold
  whole.all_inputs();
  const Result complete = whole.run();
  ASSERT_EQ(complete.status, 0);

  Scratch work;
  work.all_inputs();
  const Floppy floppy(1440);
  inputs_onto(floppy, work);
  floppy.fill(6 * 512);  // clusters of one sector: five outputs' and one for the directory

  const Result got = run_on(floppy);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, complete.out);
  inputs_kept(floppy, work);
  for (const char* name : {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb", "vgahires.lgo"})
    EXPECT_EQ(floppy.get(name), whole.file(name)) << name;
  std::set<std::string> wanted = {"FILL.BIN", "VGAHIRES.DRV", "VESA800.DRV", "VGASETUP.EXE", "VGAHIRES.GRB",
                                  "VGAHIRES.LGO"};
  for (const char* name : input_names) wanted.insert(upper(name));
  EXPECT_EQ(floppy.names(), wanted);
}

// A folder whose last cluster is full, on a floppy with exactly the clusters
// the seven outputs take. The last output's create would take the last one
// for the folder, and its bytes, given no cluster, would land on cluster 0,
// over the root directory; it is not made, and the disk stays whole.
TEST_F(DosTest, AFolderThatMustGrowLeavesTheLastOutputUnmade) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  Scratch whole;  // what each output must hold
  whole.all_inputs();
  const Result complete = whole.run();
  ASSERT_EQ(complete.status, 0);
  const std::vector<std::string> outputs = {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb",
                                            "vgahires.lgo", "vesa800.grb", "vesa800.lgo"};
  long clusters = 0;
  for (const std::string& name : outputs) clusters += (static_cast<long>(whole.file(name).size()) + 511) / 512;

  Scratch work;
  work.all_inputs();
  const Floppy floppy(1440);
  ASSERT_TRUE(floppy.mtools("mmd -i " + floppy.image() + " ::SUB"));
  for (const char* name : input_names) floppy.put("SUB/" + upper(name), work.file(name));
  // The folder's one cluster holds 16 entries: ".", "..", the four inputs,
  // four more, and the first six outputs.
  for (const char* name : {"A", "B", "C", "D"}) floppy.put(std::string("SUB/") + name, "");
  floppy.fill(clusters * 512);

  const Result got = run_dos({"imgmount a " + floppy.image() + " -t floppy", "A", {"CD \\SUB"}});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, complete.out);
  EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
  for (const char* name : input_names) EXPECT_EQ(floppy.get(std::string("SUB/") + name), work.file(name)) << name;
  for (std::size_t i = 0; i + 1 < outputs.size(); ++i)
    EXPECT_EQ(floppy.get("SUB/" + outputs[i]), whole.file(outputs[i])) << outputs[i];
  std::set<std::string> wanted = {"A", "B", "C", "D"};
  for (const char* name : input_names) wanted.insert(upper(name));
  for (std::size_t i = 0; i + 1 < outputs.size(); ++i) wanted.insert(upper(outputs[i]));
  EXPECT_EQ(floppy.names("SUB"), wanted) << "the last output was made";
  EXPECT_EQ(floppy.names(), (std::set<std::string>{"FILL.BIN", "SUB/"}));
}

// The report redirected to a file on a full floppy (HIRESGEN >
// A:\REPORT.TXT), whose first byte would need a cluster: it is lost, with
// ERRORLEVEL 1, rather than laid over the floppy's root directory. Run from
// a host directory, and from a floppy in another drive onto which an old
// output was copied in the same DOSBox session: DOSBox 0.74 then answers
// the first question for the report's drive's free space from the other
// floppy's table, with clusters the report's drive does not have.
class DosReportOnAFullFloppyTest : public DosTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DosReportOnAFullFloppyTest, IsLostNotLaidOverItsDirectory) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  const bool from_a_floppy = GetParam();
  Scratch posix, dos;
  posix.all_inputs();
  dos.all_inputs();
  if (from_a_floppy) posix.put("vgahires.lgo", posix.file("egahires.lgo"));
  const Result complete = posix.run();
  ASSERT_EQ(complete.status, 0);

  const Floppy full(360), work(1440);
  full.put("NOTES.TXT", "notes of the user's own");
  full.fill(0);

  DosRun run{"mount c " + dos.path().string(), "C", {"imgmount b " + full.image() + " -t floppy"}};
  if (from_a_floppy) {
    for (const auto& e : fs::directory_iterator(dos.path())) work.put(e.path().filename(), read_file(e.path()));
    run.mount = "imgmount a " + work.image() + " -t floppy";
    run.drive = "A";
    run.before.push_back("COPY egahires.lgo VGAHIRES.LGO");
  }
  run.report = "B:\\REPORT.TXT";
  const Result got = run_dos(run);
  EXPECT_EQ(got.status, 1);
  EXPECT_TRUE(full.sound()) << "the report's file system is damaged";
  EXPECT_EQ(full.get("NOTES.TXT"), "notes of the user's own");
  EXPECT_EQ(full.get("REPORT.TXT"), "");
  EXPECT_EQ(full.names(), (std::set<std::string>{"FILL.BIN", "NOTES.TXT", "REPORT.TXT"}));
  if (from_a_floppy) {
    EXPECT_TRUE(work.sound()) << "the run's file system is damaged";
    std::map<std::string, std::string> files;
    for (const std::string& name : work.names()) files[name] = work.get(name).value_or("<unreadable>");
    EXPECT_EQ(files, snapshot(posix.path())) << "every file is made all the same";
  } else {
    EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path())) << "every file is made all the same";
  }
}

INSTANTIATE_TEST_SUITE_P(From, DosReportOnAFullFloppyTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "a_floppy_just_written_to" : "a_host_directory"); });

// The report redirected into an output's name on a FAT floppy
// (HIRESGEN > VGAHIRES.LGO): the file it goes into is the one under that
// name, so nothing is made, where the run would delete it while DOS still
// writes the report into its clusters. Into an input (>> EGAHIRES.DRV),
// it would grow the input as the outputs are made from it: nothing is
// made either, and the input keeps its bytes. Over old outputs too, which
// the run would otherwise begin to move aside. > EGAHIRES.GRB has emptied
// the input before the program starts; it runs over a host directory,
// since DOSBox's own > over a file of a FAT image leaves its clusters
// taken by a file of 0 bytes, which fsck.fat finds.
struct ReportInto {
  const char* name;
  const char* redirect;
  bool old_outputs = false;
  bool on_floppy = true;
};

void PrintTo(const ReportInto& c, std::ostream* os) { *os << c.redirect << ' ' << c.name; }

class DosReportIntoAFileOfTheRunTest : public DosTest, public ::testing::WithParamInterface<ReportInto> {};

TEST_P(DosReportIntoAFileOfTheRunTest, IsRefusedWithNothingMade) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  const ReportInto& c = GetParam();
  Scratch work;
  work.all_inputs();
  if (c.old_outputs) {
    ASSERT_EQ(work.run().status, 0);
  }
  // What the run must leave: every file as it was, but for the one that
  // > empties; the message goes to the screen, so the report adds nothing.
  std::map<std::string, std::string> kept = snapshot(work.path());
  if (kept.count(upper(c.name)) == 0 || std::string(c.redirect) == ">") kept[upper(c.name)] = "";
  DosRun run{"", "C"};
  run.report = c.name;
  run.redirect = c.redirect;
  if (c.on_floppy) {
    const Floppy floppy(1440);
    for (const auto& e : fs::directory_iterator(work.path()))
      floppy.put(e.path().filename(), read_file(e.path()));
    run.mount = "imgmount a " + floppy.image() + " -t floppy";
    run.drive = "A";
    EXPECT_EQ(run_dos(run).status, 1);
    EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
    std::map<std::string, std::string> files;
    for (const std::string& name : floppy.names()) files[name] = floppy.get(name).value_or("<unreadable>");
    EXPECT_EQ(files, kept);
  } else {
    Scratch dir;  // a copy, whose input > empties
    for (const auto& e : fs::directory_iterator(work.path())) dir.put(e.path().filename(), read_file(e.path()));
    run.mount = "mount c " + dir.path().string();
    EXPECT_EQ(run_dos(run).status, 1);
    EXPECT_EQ(snapshot(dir.path()), kept);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, DosReportIntoAFileOfTheRunTest,
                         ::testing::Values(ReportInto{"VGAHIRES.LGO", ">"}, ReportInto{"VGAHIRES.DRV", ">"},
                                           ReportInto{"VGASETUP.EXE", ">"}, ReportInto{"EGAHIRES.DRV", ">>"},
                                           ReportInto{"SETUP.EXE", ">>"}, ReportInto{"EGAHIRES.LGO", ">>"},
                                           ReportInto{"SETUP.EXE", ">>", true},
                                           ReportInto{"EGAHIRES.GRB", ">", false, false}),
                         [](const auto& info) {
                           const ReportInto& c = info.param;
                           return std::string(c.redirect[1] == '>' ? "appended_to_" : "into_") +
                                  std::string(c.name).replace(std::string(c.name).find('.'), 1, "_") +
                                  (c.old_outputs ? "_over_old_outputs" : "");
                         });

// A user's file under an output's name on a FAT floppy with room for the
// VGA driver and for neither the VESA driver beside the file nor the VESA
// driver alone: the file is kept, and the run stops there.
TEST_F(DosTest, AUsersFileUnderAnOutputNameOnAFullDiskIsKept) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  const std::string big = driver.ega + std::string(3000 - driver.ega.size(), '\x90');
  Scratch whole;  // the complete run, whose report the run gives up to the setup job
  whole.all_inputs();
  whole.input("EGAHIRES.DRV", big);
  const Result complete = whole.run();
  ASSERT_EQ(complete.status, 0);

  Scratch work;
  work.all_inputs();
  work.input("EGAHIRES.DRV", big);
  const std::string user(1000, 'u');
  work.put("VESA800.DRV", user);
  const Floppy floppy(1440);
  for (const char* name : input_names) floppy.put(name, work.file(name));
  floppy.put("VESA800.DRV", work.file("VESA800.DRV"));
  floppy.fill(7 * 512);  // the VGA driver's six clusters and one for its directory

  const Result got = run_on(floppy);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, complete.out.substr(0, complete.out.find("Creating VGASETUP.")));
  EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
  EXPECT_EQ(floppy.get("VESA800.DRV"), user);
  EXPECT_EQ(floppy.get("VGAHIRES.DRV"), whole.file("VGAHIRES.DRV"));
  for (const char* name : input_names) EXPECT_EQ(floppy.get(name), work.file(name)) << name;
  std::set<std::string> wanted = {"FILL.BIN", "VGAHIRES.DRV", "VESA800.DRV"};
  for (const char* name : input_names) wanted.insert(upper(name));
  EXPECT_EQ(floppy.names(), wanted);
}

// A volume label spelled as an output's name (VGAHIRESDRV), over an old
// VGA driver on a FAT floppy: DOSBox matches the label with VGAHIRES.DRV
// once the old file is moved aside, so the output is refused, and the old
// file cannot be renamed back. It stays whole as HIRESGEN.~00, which the
// run says on the screen, and the disk stays sound.
TEST_F(DosTest, AVolumeLabelSpelledAsAnOutputLeavesTheOldFileAside) {
  NEED_TOOL(Floppy::tools(), "mtools or dosfstools is not installed; no floppy image can be made");
  Scratch whole;
  whole.all_inputs();
  const Result complete = whole.run();
  ASSERT_EQ(complete.status, 0);
  Scratch work;
  work.all_inputs();
  const Floppy floppy(1440, "VGAHIRESDRV");
  inputs_onto(floppy, work);
  floppy.put("VGAHIRES.DRV", "an old VGA driver");
  const Result got = run_on(floppy);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, complete.out.substr(0, complete.out.find("Creating VESA800.")));
  EXPECT_TRUE(floppy.sound()) << "the file system is damaged";
  inputs_kept(floppy, work);
  EXPECT_EQ(floppy.get("HIRESGEN.~00"), "an old VGA driver");
  std::set<std::string> wanted = {"HIRESGEN.~00"};
  for (const char* name : input_names) wanted.insert(upper(name));
  EXPECT_EQ(floppy.names(), wanted);
}

// EGAHIRES.DRV a host link to VGAHIRES.DRV, which holds the driver's only
// copy: once the name's file is moved aside the driver no longer opens, so
// it comes back and the VGA driver is refused; the link and the driver
// stay as they were, and no name of the program's own is left.
TEST_F(DosTest, AHostLinkFromTheDriverToAnOutputKeepsTheDriver) {
  Scratch whole;
  whole.all_inputs();
  const Result complete = whole.run();
  ASSERT_EQ(complete.status, 0);

  Scratch dos;
  dos.all_inputs();
  dos.remove("EGAHIRES.DRV");
  dos.put("VGAHIRES.DRV", driver.ega);
  dos.link("EGAHIRES.DRV", "VGAHIRES.DRV");
  const auto before = snapshot(dos.path());
  const Result got = run_dos({"mount c " + dos.path().string(), "C"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, complete.out.substr(0, complete.out.find("Creating VESA800.")));
  EXPECT_EQ(snapshot(dos.path()), before);
  EXPECT_TRUE(fs::is_symlink(dos.path() / "EGAHIRES.DRV"));
  EXPECT_EQ(dos.file("VGAHIRES.DRV"), driver.ega);
}

// The host directory on a full disk, with files smaller than DOSBox's
// write buffer: DOSBox takes the writes, loses them at the close and says
// nothing, and only the written length read back shows it. The output is
// then removed and the old file under its name put back: the run leaves
// the directory as it stood.
class Tmpfs {
 public:
  explicit Tmpfs(const char* size) {
    char tmpl[] = "/tmp/hiresgen-disk-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    path_ = tmpl;
    mounted_ = ::mount("tmpfs", tmpl, "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~Tmpfs() {
    if (mounted_) ::umount(path_.c_str());
    fs::remove_all(path_);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }  // the mount's failure
  const fs::path& path() const { return path_; }
  // Writes the file whole, or fails the test.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << bytes;
    out.close();
    EXPECT_TRUE(out) << name << " did not fit";
  }
  // Takes every free block.
  void fill() const {
    std::ofstream out(path_ / "FILL.BIN", std::ios::binary);
    const std::string block(4096, 'F');
    while (out << block) out.flush();
  }
  std::map<std::string, std::string> files() const { return snapshot(path_); }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string why_;
};

TEST_F(DosTest, FullHostDiskIsReported) {
  NEED_TOOL(geteuid() == 0, "only root may mount the small tmpfs that stands for a full host disk");
  const std::map<std::string, std::string> inputs = {
      {run_inputs::driver, driver.ega}, {run_inputs::setup, setup.in}, {run_inputs::grb, grb}, {run_inputs::lgo, lgo}};
  Tmpfs posix("64k"), dos("64k");
  NEED_TOOL(posix.mounted() && dos.mounted(), "no tmpfs could be mounted here: " + posix.why() + dos.why());
  for (const Tmpfs* disk : {&posix, &dos}) {
    for (const auto& [name, bytes] : inputs) disk->put(name, bytes);
    // On DOS an old VGA driver, which the failed output must give back.
    if (disk == &dos) disk->put("VGAHIRES.DRV", "an old VGA driver");
    disk->fill();
  }
  // Its standard streams go beside the disk, not onto it.
  const Result expected = Running(posix.path(), {}).wait();
  ASSERT_EQ(expected.status, 1);

  const auto before = dos.files();
  const Result got = run_dos({"mount c " + dos.path().string(), "C"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, expected.out);
  auto files = dos.files();
  for (const auto& [name, bytes] : inputs) EXPECT_EQ(files[upper(name)], bytes) << name;
  EXPECT_EQ(files, before) << "the output that lost its bytes stayed, or the old driver is gone";
}

}  // namespace
