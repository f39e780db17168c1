#include "common/status.h"
#include "console/console.h"
#include "run/jobs.h"
#include "run/run.h"

namespace {

// A standard stream into a file the run reads or replaces would take the
// report into an input, or lose it with the file it replaces: nothing is
// made, and the other stream says why, unless it is an input's too.
bool streams_refused() {
  const platform::Listing seen =
      platform::list_directory(input_names, input_name_count, output_names, output_name_count);
  const char* const out = seen.out_into_input != nullptr ? seen.out_into_input : seen.out_into_output;
  const char* const err = seen.err_into_input;
  if (out == nullptr && err == nullptr) return false;
  if (err == nullptr && seen.out_into_input != nullptr)
    console::err("Standard output goes into %s, an input: nothing is made.\n", out);
  if (err == nullptr && seen.out_into_input == nullptr)
    console::err("Standard output goes into %s, an output: nothing is made.\n", out);
  if (out == nullptr) console::out("Standard error goes into %s, an input: nothing is made.\n", err);
  return true;
}

int run_jobs() {
  if (streams_refused()) return status::failed;
  for (const ConversionJob* job : conversion_jobs)
    if (convert_image(*job) != status::ok) return status::failed;
  for (const CopyJob& job : copy_jobs)
    if (copy_file(job) != status::ok) return status::failed;
  return status::ok;
}

}  // namespace

int run_all() {
  const int result = run_jobs();
  // The files matter more than the report, so a lost report does not stop
  // the jobs; it is owned up to once they are done.
  if (console::output_lost()) {
    console::err("Could not write to standard output.\n");
    return status::failed;
  }
  return result;
}
