// The run's directory reached a second way, through a real file system
// that shows it with a device and inodes of its own: a bindfs mirror, and
// an sshfs mount over a loopback sshd that the test starts and stops. A
// link through either to an output's name must refuse that output with
// every name as it stood, and a report appended to an input through one
// must refuse the run. Mounting needs root, as CI runs the tests.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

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

// A port on the loopback address that was free a moment ago.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    std::abort();
  close(s);
  return ntohs(at.sin_port);
}

bool accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  close(s);
  return ok;
}

// bindfs_resolving shows each link as the file it leads to, as
// bindfs --resolve-symlinks does.
enum class Kind { bindfs, sshfs, bindfs_resolving };

// A mount of dir at a folder of its own, for as long as the object lives.
class Mount {
 public:
  Mount(Kind kind, const fs::path& dir) {
    if (kind == Kind::sshfs) start_sshd();
    const std::string at = joined({"'", at_.path().string(), "'"}), of = joined({"'", dir.string(), "'"});
    const std::string command =
        kind != Kind::sshfs
            ? joined({"bindfs ", kind == Kind::bindfs_resolving ? "--resolve-symlinks " : "", of, " ", at})
            : joined({"sshfs -p ", std::to_string(port_), " -o IdentityFile='", (state_.path() / "user").string(),
                      "',StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,LogLevel=ERROR,BatchMode=yes root@127.0.0.1:",
                      of, " ", at});
    mounted_ = sh(command) == 0;
  }
  ~Mount() {
    if (mounted_) sh(joined({"fusermount -u '", at_.path().string(), "' || umount -l '", at_.path().string(), "'"}));
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
    }
  }
  bool mounted() const { return mounted_; }
  fs::path path() const { return at_.path(); }

 private:
  // An sshd of the test's own on the loopback address, which lets in root
  // with a key made here and nothing else; it answers within ten seconds.
  void start_sshd() {
    const fs::path s = state_.path();
    port_ = free_port();
    fs::create_directories("/run/sshd");
    if (sh(joined({"ssh-keygen -q -t ed25519 -N '' -f '", (s / "host").string(),
                   "' && ssh-keygen -q -t ed25519 -N '' -f '", (s / "user").string(), "'"})) != 0)
      return;
    fs::copy_file(s / "user.pub", s / "authorized_keys");
    state_.put("sshd_config",
               joined({"ListenAddress 127.0.0.1\nPort ", std::to_string(port_), "\nHostKey ", (s / "host").string(),
                       "\nAuthorizedKeysFile ", (s / "authorized_keys").string(),
                       "\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\nPidFile none\n"
                       "Subsystem sftp internal-sftp\n"}));
    sshd_ = fork();
    if (sshd_ == 0) {
      const std::string config = (s / "sshd_config").string();
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 1000 && !accepts(port_); ++tries) usleep(10000);
  }

  Scratch at_, state_;
  pid_t sshd_ = -1;
  int port_ = 0;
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
  NEED_TOOL(access("/usr/sbin/sshd", X_OK) == 0, "sshd is not installed (apt-get install openssh-server)");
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
// the mount shows under a device and inode of its own.
TEST(MountsTest, AReportIntoAnInputThroughAnotherMountRefusesTheRun) {
  need_mounts();
  for (const Kind kind : {Kind::bindfs, Kind::sshfs}) {
    Scratch d;
    d.all_inputs();
    Mount mount(kind, d.path());
    ASSERT_TRUE(mount.mounted()) << name_of(kind) << ": the mount could not be made";
    const std::set<std::string> before = d.listing();
    Launch how;
    how.stdout_into = (mount.path() / "setup.exe").string();
    how.into_kept = true;
    const Result r = d.run(how);
    EXPECT_EQ(r.status, 1) << name_of(kind);
    EXPECT_EQ(r.err, "Standard output goes into setup.exe, an input: nothing is made.\r\n") << name_of(kind);
    EXPECT_EQ(d.listing(), before) << name_of(kind);
  }
}

}  // namespace
