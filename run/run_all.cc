#include "common/status.h"
#include "console/console.h"
#include "run/jobs.h"
#include "run/run.h"

namespace {

int run_jobs() {
  platform::list_directory(input_names, input_name_count);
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
