#include "patch/output.h"

#include "console/console.h"
#include "patch/file_messages.h"
#include "replace/replace.h"

platform::Handle create_output(const FileName& output, platform::Size size, platform::Handle source,
                               const char* cannot_create) {
  replace::Refusal refusal;
  const platform::Handle file = replace::begin(output.name, size, source, refusal);
  if (file != platform::no_file) return file;
  if (refusal.same_as != nullptr) {
    console::err("%s is the same file as %s.\n", output.shown, refusal.same_as);
    return platform::no_file;
  }
  console::err(refusal.disk_full ? file_messages::could_not_write : cannot_create, output.shown);
  return platform::no_file;
}

bool write_output(platform::Handle output, const u8* bytes, u16 count) { return replace::write(output, bytes, count); }

bool finish_output(platform::Handle output, const FileName& name, const char* cannot_create) {
  const replace::Finished f = replace::finish(output);
  switch (f.outcome) {
    case replace::Outcome::done:
      break;
    case replace::Outcome::not_whole:
      console::err(file_messages::could_not_write, name.shown);
      return false;
    case replace::Outcome::not_placed:
      console::err(cannot_create, name.shown);
      return false;
    case replace::Outcome::same_as:
      console::err("%s is the same file as %s.\n", name.shown, f.name);
      return false;
    case replace::Outcome::input_gone:
      say_cannot_open(f.name);
      return false;
    case replace::Outcome::input_changed:
      console::err("%s changed during the run: %s is not made.\n", f.name, name.shown);
      return false;
    case replace::Outcome::look_failed:
      console::err("Could not look at %s: %s is not made.\n", f.name, name.shown);
      return false;
    case replace::Outcome::old_left:
      console::err("Could not remove %s, which holds the old %s.\n", f.name, name.shown);
      return false;
    case replace::Outcome::leftover_left:
      console::err("Could not remove %s, a leftover of %s.\n", f.name, name.shown);
      return false;
  }
  if (f.leftovers_removed) console::out("Removed what a run cut short left of %s.\n", name.shown);
  return true;
}

void abandon_output(platform::Handle output) { replace::abandon(output); }
