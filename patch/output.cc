#include "patch/output.h"

#include "console/console.h"
#include "patch/file_messages.h"

platform::Handle create_output(const FileName& output, platform::Size size, const char* cannot_create) {
  platform::Refusal refusal;
  const platform::Handle file = platform::create_for_write(output.name, size, refusal);
  if (file != platform::no_file) return file;
  if (refusal.same_as != nullptr) {
    console::err("%s is the same file as %s.\n", output.shown, refusal.same_as);
  } else if (refusal.disk_full) {
    console::err(file_messages::could_not_write, output.shown);
  } else {
    console::err(cannot_create, output.shown);
  }
  return platform::no_file;
}
