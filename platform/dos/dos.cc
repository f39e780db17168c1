// The platform on DOS: handles of int 21h, with no C library below.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {

namespace {
constexpr u16 stdout_handle = 1;
constexpr u16 stderr_handle = 2;
}  // namespace

// DOS starts a program with its standard handles open.
void start() {}

Handle open_for_read(const char* name) {
  const dos::Result r = dos::open(name, 0);
  return r.failed ? no_file : r.ax;
}

namespace {
constexpr u16 read_only = 0x01;
constexpr u16 file_not_found = 2;
// Deletes that a host may answer without really deleting: another spelling
// of the name, or a refusal it reports as done.
constexpr u8 delete_rounds = 4;

// The output being written, so that its close can ask what the file holds.
Handle output = no_file;
const char* output_name;
dos::u32 output_written;

// Deletes the name until it no longer opens; false if it still does after
// a few rounds, if a delete or an open fails otherwise than "not found", or
// if the file is read-only, which DOS itself would not let be replaced.
bool clear_name(const char* name) {
  for (u8 round = 0; round < delete_rounds; ++round) {
    const dos::Result attributes = dos::attributes(name);
    if (!attributes.failed && (attributes.ax & read_only) != 0) return false;
    if (!dos::remove(name)) return false;
    const dos::Result probe = dos::open(name, 0);
    if (probe.failed) return probe.ax == file_not_found;
    dos::close(probe.ax);
  }
  return false;
}
}  // namespace

// Over a host directory an emulator passes links through, and a create
// that truncated would write into the linked file: the name is cleared
// first. A file that gets no cluster is written over the root directory by
// some emulators, so nothing is made on a full disk.
Handle create_for_write(const char* name, Refusal& refusal) {
  if (dos::free_clusters() == 0) {
    refusal.disk_full = true;
    return no_file;
  }
  if (!clear_name(name)) return no_file;
  const dos::Result r = dos::create(name);
  if (r.failed) return no_file;
  output = r.ax;
  output_name = name;
  output_written = 0;
  return output;
}

// DOS cannot see a link and matches names on its own: there is nothing to
// look at before the jobs.
void list_directory(const char* const*, u16) {}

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
  const dos::u32 held = dos::length(r.ax);
  dos::close(r.ax);
  return held == output_written;
}

// A short count is a full disk under a redirected stream.
bool write_console(Stream stream, const char* bytes, u16 count) {
  if (count == 0) return true;
  const dos::Result r = dos::write(stream == Stream::out ? stdout_handle : stderr_handle, bytes, count);
  return !r.failed && r.ax == count;
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
