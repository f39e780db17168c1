// The floor for bench/syscalls.sh: the seven files of a run and nothing
// else. Each output is its source read whole and written once, with no
// patching, no report, no listing of the directory and no removal of what
// stood under an output's name.
#include <fcntl.h>
#include <unistd.h>

#include "run/inputs.h"

namespace {
char buffer[1 << 16];
}

int main() {
  const char* const jobs[][2] = {
      {run_inputs::driver, "VGAHIRES.DRV"}, {run_inputs::driver, "VESA800.DRV"}, {run_inputs::setup, "vgasetup.exe"},
      {run_inputs::grb, "vgahires.grb"},     {run_inputs::lgo, "vgahires.lgo"},    {run_inputs::grb, "vesa800.grb"},
      {run_inputs::lgo, "vesa800.lgo"},
  };
  for (const auto& job : jobs) {
    const int in = open(job[0], O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    ssize_t length = 0, got;
    while ((got = read(in, buffer + length, sizeof buffer - length)) > 0) length += got;
    close(in);
    const int out = open(job[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0 || write(out, buffer, length) != length || close(out) != 0) return 1;
  }
  return 0;
}
