// The outputs made over a platform that makes each one whole by itself,
// with the entry points of platform/whole_files.h: the DOS program's,
// until it stands on the primitives. The same outcomes
// as replace.cc gives, from what those entry points tell.
#include "replace/replace.h"

namespace replace {

namespace {
bool failed_write = false;
}  // namespace

Streams look(const char* const* inputs, u16 input_count, const char* const* outputs, u16 output_count) {
  const platform::Listing seen = platform::list_directory(inputs, input_count, outputs, output_count);
  Streams streams;
  streams.out_into_input = seen.out_into_input;
  streams.err_into_input = seen.err_into_input;
  streams.out_into_output = seen.out_into_output;
  return streams;
}

platform::Handle open_input(const char* name) { return platform::open_for_read(name); }

// These entry points tell no size at the open, so every read runs to the
// end; nor do they tell a change while a file is read.
bool read_whole(platform::Handle, unsigned long long) { return false; }
bool unchanged(platform::Handle) { return true; }

platform::Handle begin(const char* name, platform::Size size, platform::Handle source, Refusal& refusal) {
  platform::Refusal why;
  const platform::Handle file =
      platform::create_for_write(name, source != platform::no_file ? platform::length(source) : size, why);
  refusal.disk_full = why.disk_full;
  refusal.same_as = why.same_as;
  failed_write = false;
  return file;
}

bool write(platform::Handle file, const u8* bytes, u16 count) {
  if (platform::write(file, bytes, count)) return true;
  failed_write = true;
  return false;
}

Finished finish(platform::Handle file) {
  Finished f;
  f.outcome = platform::close(file) && !failed_write ? Outcome::done : Outcome::not_whole;
  return f;
}

void abandon(platform::Handle file) { platform::abandon(file); }

}  // namespace replace
