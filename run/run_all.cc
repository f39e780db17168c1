#include "patch/convert.h"
#include "run/run.h"

int run_all() {
  if (convert_image(vga_driver_job) != 0) return 1;
  if (convert_image(vesa_driver_job) != 0) return 1;
  if (convert_image(setup_job) != 0) return 1;
  if (copy_file("egahires.grb", "vgahires.grb") != 0) return 1;
  if (copy_file("egahires.lgo", "vgahires.lgo") != 0) return 1;
  if (copy_file("egahires.grb", "vesa800.grb") != 0) return 1;
  if (copy_file("egahires.lgo", "vesa800.lgo") != 0) return 1;
  return 0;
}
