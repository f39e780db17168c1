#include "platform/console.h"
#include "run/run.h"

int copy_file(const char* source, const char* destination) {
  const platform::Handle from = platform::open_for_read(source);
  if (from == platform::no_file) {
    console::err("Cannot open %s\n", source);
    return 1;
  }
  const platform::Handle to = platform::create_for_write(destination);
  if (to == platform::no_file) {
    console::err("Cannot open %s\n", destination);
    platform::close(from);
    return 1;
  }
  u8 block[1024];
  bool read_failed = false;
  bool write_failed = false;
  for (;;) {
    const int got = platform::read(from, block, sizeof block);
    if (got <= 0) {
      read_failed = got < 0;
      break;
    }
    if (!platform::write(to, block, static_cast<u16>(got))) {
      write_failed = true;
      break;
    }
  }
  if (!platform::close(to)) write_failed = true;
  platform::close(from);
  if (write_failed) {
    console::err("Could not write to %s.\n", destination);
    return 1;
  }
  if (read_failed) {
    console::err("Could not read %s.\n", source);
    return 1;
  }
  return 0;
}
