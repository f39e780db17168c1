// Writes a directory of synthetic input files: a driver that holds every EGA
// pattern once, a setup program that holds every setup pattern once, and two
// companion files. Nothing in them comes from a real driver.
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include "run/inputs.h"
#include "harness/synthetic_inputs.h"

namespace {

bool write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  if (!out) std::cerr << "make_sample: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample DIRECTORY\n";
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0777);

  const std::string driver = synthetic::driver("Synthetic sample display driver for hiresgen.\r\n\x1A", 16);
  const std::string setup = synthetic::setup("Synthetic sample setup program for hiresgen.");

  std::string grb;
  for (int b = 0; b < 256; ++b) grb += static_cast<char>(b);
  const std::string lgo = std::string("\xFF\r\n\x1A", 4) + "sample logo\r\n";

  const struct {
    const char* name;
    const std::string& bytes;
  } files[] = {{run_inputs::driver, driver}, {run_inputs::setup, setup}, {run_inputs::grb, grb}, {run_inputs::lgo, lgo}};
  bool ok = true;
  for (const auto& file : files) ok = ok && write_file(dir + "/" + file.name, file.bytes);
  return ok ? 0 : 1;
}
