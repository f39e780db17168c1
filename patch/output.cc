#include "patch/output.h"

#include "console/console.h"

platform::Handle create_output(const FileName& output, const char* cannot_create) {
  const char* same_as = nullptr;
  const platform::Handle file = platform::create_for_write(output.name, same_as);
  if (file != platform::no_file) return file;
  if (same_as != nullptr) {
    console::err("%s is the same file as %s.\n", output.shown, same_as);
  } else {
    console::err(cannot_create, output.shown);
  }
  return platform::no_file;
}
