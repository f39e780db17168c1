#include "patch/output.h"

#include "common/console.h"

platform::Handle create_output(const FileName& output, const FileList& keep,
                               const char* cannot_create) {
  for (u16 i = 0; i < keep.count; ++i) {
    if (!platform::same_file(output.name, keep.files[i].name)) continue;
    console::err("%s is the same file as %s.\n", output.shown, keep.files[i].shown);
    return platform::no_file;
  }
  const platform::Handle file = platform::create_for_write(output.name);
  if (file == platform::no_file) console::err(cannot_create, output.shown);
  return file;
}
