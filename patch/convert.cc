#include "patch/convert.h"

#include "common/status.h"
#include "common/text.h"
#include "console/console.h"
#include "patch/file_messages.h"
#include "patch/patcher.h"
#include "replace/replace.h"

WorkingImage working_image;

namespace {

using platform::Handle;
using platform::no_file;

// The documents quote this line, so it holds the limit as digits; the
// assertion below keeps them the image's capacity.
constexpr const char* too_large = "%s is larger than 40000 bytes.\n";

constexpr unsigned number_in(const char* s) {
  while (*s != '\0' && (*s < '0' || *s > '9')) ++s;
  unsigned n = 0;
  while (*s >= '0' && *s <= '9') n = n * 10 + static_cast<unsigned>(*s++ - '0');
  return n;
}
static_assert(number_in(too_large) == image_capacity, "the message names the image's capacity");

// The first of the job's inputs that opens, and its handle; null if none.
const FileName* open_first_input(const ConversionJob& job, Handle& input) {
  for (const FileName& candidate : job.inputs) {
    if (candidate.name == nullptr) break;
    input = replace::open_input(candidate.name);
    if (input != no_file) return &candidate;
  }
  return nullptr;
}

enum class Load { done, read_error, too_large };

// Reads the whole input into the image, refusing one that does not fit.
Load load(Handle input, WorkingImage& image) {
  unsigned total = 0;
  while (total < image_capacity) {
    if (replace::read_whole(input, total)) break;
    const int got = platform::read(input, image.bytes + total,
                                   static_cast<u16>(image_capacity - total));
    if (got < 0) return Load::read_error;
    if (got == 0) break;
    total += static_cast<unsigned>(got);
  }
  image.length = static_cast<u16>(total);
  if (total < image_capacity || replace::read_whole(input, total)) return Load::done;
  u8 probe;
  const int more = platform::read(input, &probe, 1);
  if (more < 0) return Load::read_error;
  return more == 0 ? Load::done : Load::too_large;
}

}  // namespace

int convert_image(const ConversionJob& job) {
  WorkingImage& image = working_image;
  __builtin_memset(image.bytes, 0, sizeof image.bytes);
  image.length = 0;

  Handle input = no_file;
  const FileName* source = open_first_input(job, input);
  if (source == nullptr) {
    console::err(job.no_input_message);
    return status::failed;
  }
  const char* extension = extension_of(source->name);

  Load loaded = load(input, image);
  // A file that changed while it was read is no file as it stands.
  if (loaded != Load::read_error && !replace::unchanged(input)) loaded = Load::read_error;
  platform::close(input);  // only read from: closing it can lose nothing
  if (loaded == Load::read_error) {
    console::err(file_messages::could_not_read, source->shown);
    return status::failed;
  }
  if (loaded == Load::too_large) {
    console::err(too_large, source->shown);
    return status::failed;
  }

  console::out(job.header, extension, extension);
  const bool patched = apply_patch_set(image, *job.patch_set);

  char name[16];
  char shown[16];
  form_name(name, job.output.name, extension);
  form_name(shown, job.output.shown, extension);
  constexpr const char* cannot_create = "Cannot open %s for write.\n";
  const Handle output = create_output({name, shown}, image.length, no_file, cannot_create);
  if (output == no_file) return status::failed;
  if (!write_output(output, image.bytes, image.length)) {
    abandon_output(output);
    console::err(file_messages::could_not_write, shown);
    return status::failed;
  }
  if (!finish_output(output, {name, shown}, cannot_create)) return status::failed;
  // An input of another version than the patterns know still gives its
  // file, as scripts may rely on, but the user learns which output is a
  // copy: both driver jobs read the one driver.
  if (!patched) console::err("No pattern found in %s: %s is a plain copy.\n", source->shown, shown);
  return status::ok;
}
