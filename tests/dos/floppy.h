// FAT floppy images for the DOS program's tests, made, filled and read back
// with mtools, and the cases that every emulator runs on one: each case is
// one row here, and each emulator's tests run every row, so that a case run
// in DOSBox 0.74 and in DOSBox-X is written once.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/fixtures.h"

namespace fixtures {

inline bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An image alone in a directory of its own, as floppy.img, which an
// emulator mounts as drive A:.
class Floppy {
 public:
  static bool tools() { return have("mcopy") && have("mdir") && have("mattrib") && fs::exists(MKFS_FAT); }
  // Of kib KiB, with a volume label where one is given.
  explicit Floppy(int kib, const std::string& label = "") : image_((disk_.path() / "floppy.img").string()) {
    const std::string named = label.empty() ? "" : " -n " + label;
    EXPECT_TRUE(sh(std::string(MKFS_FAT) + " -C" + named + " " + image_ + " " + std::to_string(kib) + " >/dev/null"));
  }
  const std::string& image() const { return image_; }
  const Scratch& disk() const { return disk_; }  // the directory that holds the image alone
  bool mtools(const std::string& command) const { return sh("MTOOLS_SKIP_CHECK=1 " + command); }
  // Writes a file to the root, or to a folder as "SUB/NAME".
  void put(const std::string& name, const std::string& bytes) const {
    const fs::path file = scratch_.path() / "put.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    EXPECT_TRUE(mtools("mcopy -o -i " + image_ + " " + file.string() + " ::" + name)) << name;
  }
  // The bytes the image holds under a name, or nullopt.
  std::optional<std::string> get(const std::string& name) const {
    const fs::path out = scratch_.path() / "got.bin";
    fs::remove(out);
    if (!mtools("mcopy -n -i " + image_ + " ::" + name + " " + out.string() + " 2>/dev/null")) return std::nullopt;
    return read_file(out);
  }
  // The names in the image's root or in one of its folders ("SUB"),
  // upper-cased as DOS spells them.
  std::set<std::string> names(const std::string& folder = "") const {
    const std::string at = "::/" + (folder.empty() ? "" : folder + "/");
    std::set<std::string> names;
    std::istringstream lines(mdir("-b", at));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(at, 0) == 0) names.insert(upper(line.substr(at.size())));
    return names;
  }
  // Takes all but room bytes of the free space with FILL.BIN.
  void fill(long room) const {
    const std::string text = mdir("", "::");
    const std::size_t at = text.find("bytes free");
    std::string digits;
    for (std::size_t i = text.rfind('\n', at) + 1; at != std::string::npos && i < at; ++i)
      if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
    ASSERT_FALSE(digits.empty()) << text;
    put("FILL.BIN", std::string(static_cast<std::size_t>(std::stol(digits) - room), 'F'));
  }
  // Whether fsck.fat, of the same package as mkfs.fat, finds the file
  // system whole; what it finds otherwise is in the test's log.
  bool sound() const {
    const fs::path fsck = fs::path(MKFS_FAT).parent_path() / "fsck.fat";
    return sh(fsck.string() + " -n " + image_);
  }

 private:
  static bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }
  std::string mdir(const std::string& flags, const std::string& at) const {
    const fs::path out = scratch_.path() / "mdir.txt";
    EXPECT_TRUE(mtools("mdir " + flags + " -i " + image_ + " " + at + " >" + out.string()));
    return read_file(out);
  }
  Scratch disk_, scratch_;
  std::string image_;
};

// A run on a floppy image, compared with the POSIX program's run in a
// directory: posix arranges that directory and how the program is started
// there, image lays the image from it, and after checks the image once the
// emulator has run on it.
struct FloppyCase {
  const char* what;
  int kib;
  std::function<void(Scratch& posix, Launch& how)> posix;
  std::function<void(const Floppy& floppy, const Scratch& posix)> image;
  std::function<void(const Floppy& floppy, const Scratch& posix)> after;
};

inline void PrintTo(const FloppyCase& c, std::ostream* os) { *os << c.what; }

// Runs the case: the POSIX program first, then an emulator on the image
// through run, whose status and report must be the POSIX run's, and its
// standard error too where the emulator gives it apart.
inline void run_case(const FloppyCase& c, const std::function<Result(const Floppy&)>& run, bool compare_err) {
  Scratch posix;
  Launch how;
  c.posix(posix, how);
  const Result expected = posix.run(how);
  ASSERT_EQ(expected.status, 1);
  const Floppy floppy(c.kib);
  c.image(floppy, posix);
  const Result got = run(floppy);
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(got.out, expected.out);
  if (compare_err) {
    EXPECT_EQ(got.err, expected.err);
  }
  c.after(floppy, posix);
}

inline void inputs_onto(const Floppy& floppy, const Scratch& from) {
  for (const char* name : run_inputs::all) floppy.put(name, from.file(name));
}

inline void inputs_kept(const Floppy& floppy, const Scratch& from) {
  for (const char* name : run_inputs::all) EXPECT_EQ(floppy.get(name), from.file(name)) << name;
}

// Too little room for the VGA driver: it is not made, where a write would
// come up short, and the run stops with the message that the POSIX program
// gives at a file size limit of the same room.
constexpr long driver_room = 16 * 1024;

inline const FloppyCase floppy_cases[] = {
    {"too_little_room_for_an_output_makes_nothing", 360,
     [](Scratch& posix, Launch& how) {
       posix.all_inputs();
       posix.input("EGAHIRES.DRV", driver.ega + std::string(39000 - driver.ega.size(), '\x90'));
       how.file_size_limit = driver_room;
     },
     [](const Floppy& floppy, const Scratch& posix) {
       inputs_onto(floppy, posix);
       floppy.fill(driver_room);
     },
     [](const Floppy& floppy, const Scratch& posix) {
       EXPECT_FALSE(floppy.get("VGAHIRES.DRV")) << "an output was begun with too little room for it";
       inputs_kept(floppy, posix);
       EXPECT_FALSE(floppy.get("VESA800.DRV")) << "the run went on after the failure";
     }},
    // A read-only file under an output's name, which an emulator's delete
    // would remove: refused and left as it was, attribute and all, as POSIX
    // leaves a name under which nothing may be made (a directory that holds
    // a file).
    {"read_only_file_under_an_output_name_is_left", 1440,
     [](Scratch& posix, Launch&) {
       posix.all_inputs();
       posix.directory("VESA800.DRV");
       posix.put("VESA800.DRV/KEEP", "");
     },
     [](const Floppy& floppy, const Scratch& posix) {
       inputs_onto(floppy, posix);
       floppy.put("VESA800.DRV", "an old VESA driver");
       ASSERT_TRUE(floppy.mtools("mattrib -i " + floppy.image() + " +r ::VESA800.DRV"));
     },
     [](const Floppy& floppy, const Scratch& posix) {
       EXPECT_EQ(floppy.get("VESA800.DRV"), "an old VESA driver");
       EXPECT_TRUE(floppy.mtools("mattrib -i " + floppy.image() + " ::VESA800.DRV | grep -q 'R *::/'"))
           << "the file lost its read-only attribute";
       EXPECT_EQ(floppy.get("VGAHIRES.DRV"), posix.file("VGAHIRES.DRV"));
       inputs_kept(floppy, posix);
       std::set<std::string> wanted = {"VGAHIRES.DRV", "VESA800.DRV"};
       for (const char* name : run_inputs::all) wanted.insert(upper(name));
       EXPECT_EQ(floppy.names(), wanted);
     }},
};

}  // namespace fixtures
