// The run's directory reached a second way, through a real file system
// that shows it with a device and inodes of its own: a bindfs mirror, and
// an sshfs mount served by an SFTP server of the test's own over a socket
// pair, with no SSH server and no network. A
// link through either to an output's name must refuse that output with
// every name as it stood, and a report appended to an input through one
// must refuse the run. Mounting needs root, as CI runs the tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tests/missing_tool.h"

namespace {

using namespace fixtures;

// The parts one after another, built with append, which g++ 12's -Wrestrict
// does not mistake for an overlap as it does a literal + a string at -O3.
std::string joined(std::initializer_list<std::string> parts) {
  std::string all;
  for (const std::string& part : parts) all.append(part);
  return all;
}

bool have(const char* program) {
  return std::system(joined({"command -v ", program, " >/dev/null 2>&1"}).c_str()) == 0;
}

int sh(const std::string& command) { return std::system(command.c_str()); }

// bindfs_resolving shows each link as the file it leads to, as
// bindfs --resolve-symlinks does.
enum class Kind { bindfs, sshfs, bindfs_resolving };

// The SFTP server that sshfs talks to, as an SSH server would start it for
// a session; here it speaks over a socket pair, with no network at all.
constexpr const char* sftp_server = "/usr/lib/openssh/sftp-server";

// A mount of dir at a folder of its own, for as long as the object lives.
class Mount {
 public:
  Mount(Kind kind, const fs::path& dir) {
    if (kind != Kind::sshfs) {
      const char* resolving = kind == Kind::bindfs_resolving ? "--resolve-symlinks " : "";
      mounted_ = sh(joined({"bindfs ", resolving, "'", dir.string(), "' '", at_.path().string(), "'"})) == 0;
      return;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
    const std::string remote = joined({"localhost:", dir.string()}), at = at_.path().string();
    server_ = spawn(pair[0], pair[1], {sftp_server});
    // sshfs in passive mode stays in the foreground: the mount is made
    // once its folder shows another device, within ten seconds.
    client_ = spawn(pair[1], pair[0], {"sshfs", "-o", "passive", remote.c_str(), at.c_str()});
    close(pair[0]);
    close(pair[1]);
    struct stat parent{}, folder{};
    stat(at_.path().parent_path().c_str(), &parent);
    for (int tries = 0; tries < 1000 && !mounted_; ++tries) {
      if (waitpid(client_, nullptr, WNOHANG) == client_) {
        client_ = -1;
        break;
      }
      mounted_ = stat(at.c_str(), &folder) == 0 && folder.st_dev != parent.st_dev;
      if (!mounted_) usleep(10000);
    }
  }
  ~Mount() {
    if (mounted_) sh(joined({"fusermount -u '", at_.path().string(), "' || umount -l '", at_.path().string(), "'"}));
    for (const pid_t child : {client_, server_})
      if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
      }
  }
  bool mounted() const { return mounted_; }
  fs::path path() const { return at_.path(); }

 private:
  // Starts argv with the socket end on its standard input and output.
  static pid_t spawn(int end, int other, std::initializer_list<const char*> argv) {
    const pid_t child = fork();
    if (child == 0) {
      dup2(end, 0);
      dup2(end, 1);
      close(end);
      close(other);
      std::vector<char*> args;
      for (const char* arg : argv) args.push_back(const_cast<char*>(arg));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return child;
  }

  Scratch at_;
  pid_t server_ = -1, client_ = -1;
  bool mounted_ = false;
};

const char* name_of(Kind kind) {
  return kind == Kind::bindfs ? "bindfs" : kind == Kind::sshfs ? "sshfs" : "bindfs --resolve-symlinks";
}

void need_mounts() {
  NEED_TOOL(geteuid() == 0, "a FUSE mount of the tests' own needs root");
  NEED_TOOL(access("/dev/fuse", R_OK | W_OK) == 0, "there is no /dev/fuse");
  NEED_TOOL(have("bindfs"), "bindfs is not installed (apt-get install bindfs)");
  NEED_TOOL(have("sshfs"), "sshfs is not installed (apt-get install sshfs)");
  NEED_TOOL(access(sftp_server, X_OK) == 0, "the SFTP server is not installed (apt-get install openssh-sftp-server)");
}

TEST(MountsTest, ALinkThroughAnotherMountOfThisDirectoryRefusesTheOutput) {
  need_mounts();
  struct Row {
    const char* what;
    void (*arrange)(Scratch& d, const fs::path& mount);
    bool over_sshfs = true;
  };
  const Row rows[] = {
      {"the driver, the only copy of it under its VGA output",
       [](Scratch& d, const fs::path& mount) {
         d.remove("EGAHIRES.DRV");
         d.input("VGAHIRES.DRV", driver.ega);
         d.link("EGAHIRES.DRV", (mount / "VGAHIRES.DRV").c_str());
       }},
      {"the driver, through its VGA output as a folder",
       [](Scratch& d, const fs::path& mount) {
         d.remove("EGAHIRES.DRV");
         fs::create_directory(d.path() / "sub");
         d.input("sub/x", driver.ega);
         d.link("VGAHIRES.DRV", "sub");
         d.link("EGAHIRES.DRV", (mount / "VGAHIRES.DRV" / "x").c_str());
       },
       // The sshfs client answers for a link it has seen from memory, for
       // 20 seconds, though the link has gone from under it: through it
       // the driver still opens, so the run goes on, and only the link
       // VGAHIRES.DRV is replaced, sub/x keeping its bytes.
       false},
  };
  for (const Kind kind : {Kind::bindfs, Kind::sshfs})
    for (const Row& row : rows) {
      if (kind == Kind::sshfs && !row.over_sshfs) continue;
      const std::string what = joined({name_of(kind), ": ", row.what});
      Scratch d;
      d.all_inputs();
      Mount mount(kind, d.path());
      ASSERT_TRUE(mount.mounted()) << what << ": the mount could not be made";
      row.arrange(d, mount.path());
      const std::set<std::string> before = d.listing();
      const Result r = d.run(Launch{});
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n") << what;
      EXPECT_EQ(r.out, first_lines(after_vga_job)) << what;
      EXPECT_EQ(d.listing(), before) << what;
    }
}

// Run inside a mirror that shows links as the files they lead to, where
// EGAHIRES.DRV is a link to VGAHIRES.DRV, the driver's only copy: the
// mirror's memory of that file must not stand for it once the output is
// in place. The input is opened again, the output refused, and the driver
// keeps its bytes.
TEST(MountsTest, InAMirrorThatResolvesLinksTheDriverUnderItsOutputIsKept) {
  need_mounts();
  Scratch d;
  d.all_inputs();
  d.remove("EGAHIRES.DRV");
  d.input("VGAHIRES.DRV", driver.ega);
  d.link("EGAHIRES.DRV", "VGAHIRES.DRV");
  Mount mirror(Kind::bindfs_resolving, d.path());
  ASSERT_TRUE(mirror.mounted()) << "the mirror could not be made";
  const std::set<std::string> before = d.listing();
  const Result r = Running(mirror.path(), Launch{}).wait();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n");
  EXPECT_EQ(r.out, first_lines(after_vga_job));
  EXPECT_EQ(d.listing(), before);
}

// ">> MOUNT/setup.exe": the report would be appended to an input, which
// the mount shows under a device and inode of its own; also where sshfs
// shows the input with a time it remembers from before the input's time
// changed, when the bytes tell it.
TEST(MountsTest, AReportIntoAnInputThroughAnotherMountRefusesTheRun) {
  need_mounts();
  for (const Kind kind : {Kind::bindfs, Kind::sshfs})
    for (const bool remembered : {false, true}) {
      if (remembered && kind != Kind::sshfs) continue;
      const std::string what = joined({name_of(kind), remembered ? ", a time the mount remembers" : ""});
      Scratch d;
      d.all_inputs();
      Mount mount(kind, d.path());
      ASSERT_TRUE(mount.mounted()) << what << ": the mount could not be made";
      if (remembered) {
        struct stat seen;
        ASSERT_EQ(stat((mount.path() / "setup.exe").c_str(), &seen), 0) << what;
        const timespec at[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / "setup.exe").c_str(), at, 0), 0) << what;
      }
      const std::set<std::string> before = d.listing();
      Launch how;
      how.stdout_into = (mount.path() / "setup.exe").string();
      how.into_kept = true;
      const Result r = d.run(how);
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, "Standard output goes into setup.exe, an input: nothing is made.\r\n") << what;
      EXPECT_EQ(d.listing(), before) << what;
    }
}

// ">> MOUNT/vgahires.lgo" after a run whose two copies of egahires.lgo,
// and the input itself, share their size and second: the refusal names
// the file the report goes into, by the inode number a bindfs mirror
// passes through, and by the path the system says the stream is open on
// where sshfs makes the numbers up.
TEST(MountsTest, AReportIntoAnOutputThroughAnotherMountNamesThatOutput) {
  need_mounts();
  for (const Kind kind : {Kind::bindfs, Kind::sshfs}) {
    Scratch d;
    d.all_inputs();
    for (const char* name : {"vgahires.lgo", "vesa800.lgo"}) d.put(name, lgo);
    const timespec copies_at[2] = {{1700000000, 500000000}, {1700000000, 500000000}};
    const timespec input_at[2] = {{1700000000, 600000000}, {1700000000, 600000000}};
    for (const char* name : {"vgahires.lgo", "vesa800.lgo"})
      ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / name).c_str(), copies_at, 0), 0) << name;
    ASSERT_EQ(utimensat(AT_FDCWD, (d.path() / "egahires.lgo").c_str(), input_at, 0), 0);
    d.keeps("vgahires.lgo", lgo);
    Mount mount(kind, d.path());
    ASSERT_TRUE(mount.mounted()) << name_of(kind) << ": the mount could not be made";
    const std::set<std::string> before = d.listing();
    Launch how;
    how.stdout_into = (mount.path() / "vgahires.lgo").string();
    how.into_kept = true;
    const Result r = d.run(how);
    EXPECT_EQ(r.status, 1) << name_of(kind);
    EXPECT_EQ(r.err, "Standard output goes into vgahires.lgo, an output: nothing is made.\r\n") << name_of(kind);
    EXPECT_EQ(d.listing(), before) << name_of(kind);
  }
}

}  // namespace
