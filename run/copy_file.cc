#include "common/status.h"
#include "console/console.h"
#include "patch/file_messages.h"
#include "patch/image.h"
#include "patch/output.h"
#include "run/run.h"

int copy_file(const CopyJob& job) {
  // A companion that does not open and a copy that cannot be made say the
  // same; the documents list it once.
  constexpr const char* cannot_open = "Cannot open %s\n";
  const char* const source = job.source;
  const char* const destination = job.destination;
  const platform::Handle from = platform::open_for_read(source);
  if (from == platform::no_file) {
    console::err(cannot_open, source);
    return status::failed;
  }
  const platform::Handle to = create_output({destination, destination}, platform::length(from), cannot_open);
  if (to == platform::no_file) {
    platform::close(from);
    return status::failed;
  }
  // The conversion jobs are done, so their image is free to be the block;
  // a whole number of pages of it moves faster than all of it.
  constexpr u16 block_size = 32768;
  static_assert(block_size <= image_capacity, "the block is part of the image");
  u8* const block = working_image.bytes;
  bool read_failed = false;
  bool write_failed = false;
  for (;;) {
    const int got = platform::read(from, block, block_size);
    if (got <= 0) {
      read_failed = got < 0;
      break;
    }
    if (!platform::write(to, block, static_cast<u16>(got))) {
      write_failed = true;
      break;
    }
  }
  // A copy cut short by either file is no copy: what stood goes back.
  if (read_failed || write_failed) {
    platform::abandon(to);
  } else if (!platform::close(to)) {
    write_failed = true;
  }
  platform::close(from);
  if (write_failed) {
    console::err(file_messages::could_not_write, destination);
    return status::failed;
  }
  if (read_failed) {
    console::err(file_messages::could_not_read, source);
    return status::failed;
  }
  return status::ok;
}
