#include "common/status.h"
#include "console/console.h"
#include "patch/file_messages.h"
#include "patch/image.h"
#include "patch/output.h"
#include "replace/replace.h"
#include "run/run.h"

int copy_file(const CopyJob& job) {
  constexpr const char* cannot_open = file_messages::cannot_open;
  const char* const source = job.source;
  const char* const destination = job.destination;
  const platform::Handle from = replace::open_input(source);
  if (from == platform::no_file) {
    console::err(cannot_open, source);
    return status::failed;
  }
  const platform::Handle to = create_output({destination, destination}, 0, from, cannot_open);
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
  unsigned long long copied = 0;
  while (!replace::read_whole(from, copied)) {
    const int got = platform::read(from, block, block_size);
    if (got <= 0) {
      read_failed = got < 0;
      break;
    }
    if (!write_output(to, block, static_cast<u16>(got))) {
      write_failed = true;
      break;
    }
    copied += static_cast<unsigned>(got);
  }
  // A source that changed while it was read gives no copy.
  if (!read_failed && !write_failed && !replace::unchanged(from)) read_failed = true;
  // A copy cut short by either file is no copy: what stood stays.
  if (read_failed || write_failed) {
    abandon_output(to);
    platform::close(from);
    console::err(write_failed ? file_messages::could_not_write : file_messages::could_not_read,
                 write_failed ? destination : source);
    return status::failed;
  }
  const bool placed = finish_output(to, {destination, destination}, cannot_open);
  platform::close(from);
  if (!placed) return status::failed;
  return status::ok;
}
