#include "common/status.h"
#include "common/text.h"
#include "console/console.h"
#include "patch/file_messages.h"
#include "replace/replace.h"
#include "run/jobs.h"
#include "run/run.h"
#include "run/version.h"

namespace {

// A standard stream into a file the run reads or replaces would take the
// report into an input, or lose it and any failure line with the file it
// replaces: nothing is made, and the other stream says why, unless it goes
// into such a file too.
bool streams_refused() {
  const replace::Streams seen = replace::look(input_names, input_name_count, output_names, output_name_count);
  const char* const out = seen.out_into_input != nullptr ? seen.out_into_input : seen.out_into_output;
  const char* const err = seen.err_into_input != nullptr ? seen.err_into_input : seen.err_into_output;
  if (out == nullptr && err == nullptr) return false;
  if (err == nullptr && seen.out_or != nullptr)
    console::err("Standard output goes into %s or %s: nothing is made.\n", out, seen.out_or);
  else if (err == nullptr && seen.out_into_input != nullptr)
    console::err("Standard output goes into %s, an input: nothing is made.\n", out);
  else if (err == nullptr)
    console::err("Standard output goes into %s, an output: nothing is made.\n", out);
  if (out == nullptr && seen.err_or != nullptr)
    console::out("Standard error goes into %s or %s: nothing is made.\n", err, seen.err_or);
  else if (out == nullptr && seen.err_into_input != nullptr)
    console::out("Standard error goes into %s, an input: nothing is made.\n", err);
  else if (out == nullptr)
    console::out("Standard error goes into %s, an output: nothing is made.\n", err);
  return true;
}

}  // namespace

// A driver or the setup program by its name in capitals, as its job shows
// it; a companion as its copy says it.
void say_cannot_open(const char* input) {
  for (const ConversionJob* job : conversion_jobs)
    for (const FileName& name : job->inputs)
      if (name.name != nullptr && same_text(name.name, input)) {
        console::err(file_messages::cannot_open_for_read, name.shown);
        return;
      }
  console::err(file_messages::cannot_open, input);
}

namespace {

int run_jobs() {
  if (streams_refused()) return status::failed;
  for (const ConversionJob* job : conversion_jobs)
    if (convert_image(*job) != status::ok) return status::failed;
  for (const CopyJob& job : copy_jobs)
    if (copy_file(job) != status::ok) return status::failed;
  return status::ok;
}

// What the command line asks for in place of a run: the first of its words
// that is one of these, kept in one table, which costs the DOS program less
// code than a comparison each. Any other word is ignored.
enum class Asked { run, usage, version };
constexpr const char* const answered_words[] = {"--help", "-h", "/?", "--version", "-V"};
constexpr u16 usage_word_count = 3;  // the first three; the rest ask for the version

Asked asked() {
  for (u16 i = 0; const char* const word = platform::argument(i); ++i)
    for (u16 k = 0; k < sizeof answered_words / sizeof *answered_words; ++k)
      if (same_text(word, answered_words[k])) return k < usage_word_count ? Asked::usage : Asked::version;
  return Asked::run;
}

}  // namespace

int run_all() {
  const Asked what = asked();
  int result = status::ok;
  if (what == Asked::usage) {
    console::out(
        "Usage: hiresgen, in the directory of EGAHIRES.DRV and setup.exe\n"
        "--help, -h, /?: this; --version, -V: the version; others are ignored\n");
  } else if (what == Asked::version) {
    console::out("hiresgen %s\n", hiresgen_version);
  } else {
    result = run_jobs();
  }
  // The files matter more than the report, so a lost report does not stop
  // the jobs; it is owned up to once they are done.
  if (console::output_lost()) {
    console::err("Could not write to standard output.\n");
    return status::failed;
  }
  return result;
}

extern "C" void hiresgen_main() {
  platform::start();
  platform::exit(run_all());
}
