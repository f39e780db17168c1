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

// The name goes first: over a host directory an emulator passes links
// through, and a create that truncated would write into the linked file.
// Only "no such file" lets the create go on; any other error leaves the
// old file as it was.
Handle create_for_write(const char* name, const char*&) {
  if (!dos::remove(name)) return no_file;
  const dos::Result r = dos::create(name);
  return r.failed ? no_file : r.ax;
}

// DOS cannot see a link, and needs to see none: an output's name is
// deleted before the output is created, so no output writes through one.
// Nothing is protected by identity, and no create is refused as the same
// file.
void protect(const char* const*, u16) {}

int read(Handle file, u8* bytes, u16 count) {
  const dos::Result r = dos::read(static_cast<u16>(file), bytes, count);
  return r.failed ? -1 : r.ax;
}

bool write(Handle file, const u8* bytes, u16 count) {
  if (count == 0) return true;
  const dos::Result r = dos::write(static_cast<u16>(file), bytes, count);
  return !r.failed && r.ax == count;
}

bool close(Handle file) { return !dos::close(static_cast<u16>(file)).failed; }

// A short count is a full disk under a redirected stream.
bool write_console(Stream stream, const char* bytes, u16 count) {
  if (count == 0) return true;
  const dos::Result r = dos::write(stream == Stream::out ? stdout_handle : stderr_handle, bytes, count);
  return !r.failed && r.ax == count;
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
