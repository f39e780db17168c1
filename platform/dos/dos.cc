// The platform on DOS: handles of int 21h, with no C library below.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {

namespace {
constexpr u16 stdout_handle = 1;
constexpr u16 stderr_handle = 2;
constexpr u8 default_drive = 0;
constexpr u8 read_write = 2;
constexpr u16 device = 0x80;
constexpr u16 drive_bits = 0x3F;

// Standard output redirected to a file: its drive as 36h names it (1 for
// A:), or 0 for a device; where the report stands in the file; and whether
// it has stopped for want of room.
u8 report_drive;
dos::u32 report_at;
bool report_stopped;

dos::u32 clusters(dos::u32 bytes, dos::u32 cluster_bytes) { return (bytes + cluster_bytes - 1) / cluster_bytes; }

// Whether the drive has the free clusters that a file growing from one
// length to another takes, and spare ones more; not when it does not say.
// A write that needs a cluster on a drive with none free is laid by some
// emulators over cluster 0: the root directory, the FAT or the boot sector.
bool room(u8 drive, dos::u32 from, dos::u32 to, u8 spare) {
  const dos::Space space = dos::free_space(drive);
  if (space.cluster_bytes == 0) return false;
  return space.free >= clusters(to, space.cluster_bytes) - clusters(from, space.cluster_bytes) + spare;
}
}  // namespace

// DOS starts a program with its standard handles open; a report redirected
// into a file grows on that file's drive, which may fill under it.
void start() {
  const dos::Result info = dos::device_info(stdout_handle);
  if (info.failed || (info.ax & device) != 0) return;
  report_drive = static_cast<u8>((info.ax & drive_bits) + 1);
  report_at = dos::seek(stdout_handle, 1);
}

namespace {
// The length of the file opened for reading last, asked at its open; the
// run reads one file at a time.
dos::u32 input_length;
}  // namespace

Handle open_for_read(const char* name) {
  const dos::Result r = dos::open(name, 0);
  if (r.failed) return no_file;
  input_length = dos::seek(r.ax, 2);
  if (dos::seek(r.ax, 0) == 0) return r.ax;
  dos::close(r.ax);
  return no_file;
}

Size length(Handle) { return input_length; }

namespace {
constexpr u16 read_only = 0x01;
constexpr u16 file_not_found = 2;
// Deletes that a host may answer without really deleting: another spelling
// of the name, or a refusal it reports as done.
constexpr u8 delete_rounds = 4;

// The output being written, so that its close can ask what the file holds.
// The jobs make one output at a time, so one record serves; a create before
// the last output's close would take the check over from it. The 8.3 name
// is copied, since the caller's need not outlive the create.
Handle output = no_file;
char output_name[13];
dos::u32 output_written;

// Deletes the name until it no longer opens. False, leaving the file, when
// it is read-only, which DOS itself would not let be replaced; when it does
// not open for reading and writing for a reason other than "not found", as
// a host file that an emulator may not write but would delete; or when it
// still opens after a few rounds. That open writes nothing and, unlike one
// for reading alone, does not wait on a FIFO. A link to nothing does not
// open either, so the name is deleted once before "not found" means gone.
bool clear_name(const char* name) {
  for (u8 round = 0;; ++round) {
    const dos::Result attributes = dos::attributes(name);
    if (!attributes.failed && (attributes.ax & read_only) != 0) return false;
    const dos::Result probe = dos::open(name, read_write);
    if (probe.failed) {
      if (probe.ax != file_not_found) return false;
      if (round != 0) return true;
    } else {
      dos::close(probe.ax);
      if (round == delete_rounds) return false;
    }
    if (!dos::remove(name)) return false;
  }
}
}  // namespace

// Over a host directory an emulator passes links through, and a create
// that truncated would write into the linked file: the name is cleared
// first. Then the drive must have the clusters the output takes, and one
// more for its directory to grow, or nothing is made; the old file's are
// free by then.
Handle create_for_write(const char* name, Size size, Refusal& refusal) {
  if (!clear_name(name)) return no_file;
  if (!room(default_drive, 0, size, 1)) {
    refusal.disk_full = true;
    return no_file;
  }
  const dos::Result r = dos::create(name);
  if (r.failed) return no_file;
  output = r.ax;
  for (u8 i = 0; i < sizeof output_name - 1 && (output_name[i] = name[i]) != '\0'; ++i) {
  }
  output_written = 0;
  return output;
}

// DOS cannot see a link and matches names on its own: there is nothing to
// look at before the jobs.
Listing list_directory(const char* const*, u16, const char* const*, u16) { return {}; }

int read(Handle file, u8* bytes, u16 count) {
  const dos::Result r = dos::read(static_cast<u16>(file), bytes, count);
  return r.failed ? -1 : r.ax;
}

bool write(Handle file, const u8* bytes, u16 count) {
  if (count == 0) return true;
  const dos::Result r = dos::write(static_cast<u16>(file), bytes, count);
  if (r.failed) return false;
  if (file == output) output_written += r.ax;
  return r.ax == count;
}

// An emulator may hold an output's bytes and lose them at close without a
// word: the file is opened again and its length compared with what went in.
bool close(Handle file) {
  const bool closed = !dos::close(static_cast<u16>(file)).failed;
  if (file != output) return closed;
  output = no_file;
  if (!closed) return false;
  const dos::Result r = dos::open(output_name, 0);
  if (r.failed) return false;
  const dos::u32 held = dos::seek(r.ax, 2);
  dos::close(r.ax);
  return held == output_written;
}

void abandon(Handle file) {
  close(file);
  dos::remove(output_name);
}

// A short count is a full disk under a redirected stream. A report in a
// file stops at the first write that would need a cluster its drive does
// not have free, as it would end on a full disk; the outputs that fill the
// drive may share it, so each write asks again.
bool write_console(Stream stream, const char* bytes, u16 count) {
  if (count == 0) return true;
  const bool report = stream == Stream::out;
  if (report && report_drive != 0) {
    if (report_stopped || !room(report_drive, report_at, report_at + count, 0)) {
      report_stopped = true;
      return false;
    }
  }
  const dos::Result r = dos::write(report ? stdout_handle : stderr_handle, bytes, count);
  if (r.failed) return false;
  if (report) report_at += r.ax;
  return r.ax == count;
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
