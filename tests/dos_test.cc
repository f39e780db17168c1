// hiresgen.com in DOSBox against the POSIX build: the same inputs must give
// the same files, the same standard output and the same exit status. DOS
// shows standard error on the screen only, so it is not compared here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "tests/fixtures.h"
#include "tests/need.h"

namespace {

using namespace fixtures;

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A word for sh -c: the source and build trees' paths may hold spaces.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every entry of a directory under its DOS name, with its bytes; a second
// entry under the same DOS name is kept apart, so that it shows.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = upper(e.path().filename());
    while (files.count(name) != 0) name += " (again)";
    files[name] = e.is_directory() ? "<directory>" : read_file(e.path());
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
};

Result run_dos(const DosRun& run, std::string* next = nullptr) {
  Scratch tool;
  fs::copy_file(HIRESGEN_COM, tool.path() / "HIRESGEN.COM");
  const std::string t = tool.path().string();
  std::string lines;
  for (const std::string& line : run.before) lines += " -c '" + line + "'";
  lines += " -c '" + run.program + " > D:\\OUT.TXT' -c 'IF ERRORLEVEL 1 ECHO 1 > D:\\RC.TXT'";
  for (const std::string& line : run.after) lines += " -c '" + line + "'";
  lines += " -c 'ECHO next > D:\\NEXT.TXT'";
  const std::string command = "cd " + t + " && HOME=" + t +
                              " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf " + quoted(DOSBOX_CONF) +
                              " -c 'mount d " + t + "' -c '" + run.mount + "' -c '" + run.drive + ":'" + lines +
                              " -c exit >" + t + "/dosbox.log 2>&1";
  Result r;
  if (std::system(command.c_str()) != 0 || !fs::exists(tool.path() / "RC.TXT")) {
    ADD_FAILURE() << "DOSBox did not run the program:\n" << read_file(tool.path() / "dosbox.log");
    return r;
  }
  // The redirection of an IF line is made whatever the outcome; only a
  // status of 1 or more writes into it.
  r.status = read_file(tool.path() / "RC.TXT").rfind("1", 0) == 0 ? 1 : 0;
  r.out = read_file(tool.path() / "OUT.TXT");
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
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class DosAgreesTest : public DosTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DosAgreesTest, SameFilesOutputAndStatus) {
  Scratch posix, dos;
  GetParam().arrange(posix);
  GetParam().arrange(dos);
  const Result expected = posix.run();
  const Result got = run_dos({"mount c " + dos.path().string(), "C"});
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
}


void sample(Scratch& d) {
  for (const char* name : {"EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo"})
    d.input(name, read_file(fs::path(SAMPLE_DIR) / name));
}

// The DOS kit's floppy as drive A:, the sample directory as C:, run as a
// user would: C:\> A:\HIRESGEN.
TEST_F(DosTest, KitFloppyRunsTheSample) {
  NEED_TOOL(fs::exists(DOS_KIT_IMAGE), DOS_KIT_IMAGE " was not made (no mtools or dosfstools)");
  Scratch posix, dos;
  sample(posix);
  sample(dos);
  const Result expected = posix.run();
  const Result got = run_dos({"mount c " + dos.path().string(), "C", {"imgmount a \"" DOS_KIT_IMAGE "\" -t floppy"}, {},
                              "A:\\HIRESGEN"});
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  EXPECT_EQ(snapshot(dos.path()), snapshot(posix.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosAgreesTest,
    ::testing::Values(
        Case{"sample_directory", sample},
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
             }}),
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

// A real full disk: a floppy image with too little room for the VGA driver.
TEST_F(DosTest, FullDiskFailsTheWrite) {
  NEED_TOOL(have("mcopy") && have("mdir") && fs::exists(MKFS_FAT),
            "mtools or dosfstools is not installed; no floppy image can be made");
  const std::string big = driver.ega + std::string(39000 - driver.ega.size(), '\x90');

  Scratch posix;  // the same run on POSIX, with the disk full from the start
  posix.all_inputs();
  posix.input("EGAHIRES.DRV", big);
  posix.link("VGAHIRES.DRV", "/dev/full");
  const Result expected = posix.run();
  ASSERT_EQ(expected.status, 1);

  Scratch work;
  work.all_inputs();
  work.input("EGAHIRES.DRV", big);
  const std::string img = (work.path() / "floppy.img").string();
  const std::string mtools = "MTOOLS_SKIP_CHECK=1 ";
  ASSERT_EQ(std::system((std::string(MKFS_FAT) + " -C " + img + " 360 >/dev/null").c_str()), 0);
  for (const char* name : {"EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo"})
    ASSERT_EQ(std::system((mtools + "mcopy -i " + img + " " + (work.path() / name).string() + " ::").c_str()), 0);
  // Fill all but 16 KiB, well short of the 39000 bytes to be written.
  const std::string listing = work.path() / "mdir.txt";
  ASSERT_EQ(std::system((mtools + "mdir -i " + img + " :: >" + listing).c_str()), 0);
  std::string text = read_file(listing), digits;
  const std::size_t at = text.find("bytes free");
  ASSERT_NE(at, std::string::npos) << text;
  for (std::size_t i = text.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
  const long fill = std::stol(digits) - 16 * 1024;
  std::ofstream(work.path() / "FILL.BIN", std::ios::binary) << std::string(static_cast<std::size_t>(fill), 'F');
  ASSERT_EQ(std::system((mtools + "mcopy -i " + img + " " + (work.path() / "FILL.BIN").string() + " ::").c_str()), 0);

  const Result got = run_dos({"imgmount a " + img + " -t floppy", "A"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, expected.out);
  const std::string partial = (work.path() / "VGAHIRES.OUT").string();
  ASSERT_EQ(std::system((mtools + "mcopy -n -i " + img + " ::VGAHIRES.DRV " + partial).c_str()), 0);
  Scratch whole;  // what the VGA driver would have been with room for it
  whole.all_inputs();
  whole.input("EGAHIRES.DRV", big);
  ASSERT_EQ(whole.run().status, 0);
  const std::string written = read_file(partial);
  EXPECT_LT(written.size(), big.size());
  EXPECT_EQ(written, whole.file("VGAHIRES.DRV").substr(0, written.size()));
  EXPECT_NE(std::system((mtools + "mdir -i " + img + " ::VESA800.DRV >/dev/null 2>&1").c_str()), 0)
      << "the run went on after the failed write";
}

}  // namespace
