#include "common/console.h"
#include "common/status.h"
#include "run/jobs.h"
#include "run/run.h"

namespace {

int run_jobs() {
  if (convert_image(vga_driver_job) != status::ok) return status::failed;
  if (convert_image(vesa_driver_job) != status::ok) return status::failed;
  if (convert_image(setup_job) != status::ok) return status::failed;
  if (copy_file("egahires.grb", "vgahires.grb") != status::ok) return status::failed;
  if (copy_file("egahires.lgo", "vgahires.lgo") != status::ok) return status::failed;
  if (copy_file("egahires.grb", "vesa800.grb") != status::ok) return status::failed;
  if (copy_file("egahires.lgo", "vesa800.lgo") != status::ok) return status::failed;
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
