// Writes a directory of synthetic input files: a driver that holds every EGA
// pattern once, a setup program that holds every setup pattern once, and two
// companion files. Nothing in them comes from a real driver.
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include "patchsets/patchsets.h"

namespace {

std::string bytes(const u8* at, u16 n) { return std::string(reinterpret_cast<const char*>(at), n); }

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

  // The VESA set holds all twelve EGA patterns; NOP filler keeps them apart.
  std::string driver = "Synthetic sample display driver for hiresgen.\r\n\x1A";
  for (u16 i = 0; i < vesa_driver_set.count; ++i) {
    const PatchEntry& e = vesa_driver_set.entries[i];
    driver += std::string(16, '\x90') + bytes(pattern_of(vesa_driver_set, e), e.n);
  }
  driver += std::string(16, '\x90');

  std::string setup = "Synthetic sample setup program for hiresgen.";
  for (u16 i = 0; i < setup_set.count; ++i) {
    const PatchEntry& e = setup_set.entries[i];
    setup += std::string(1, '\0') + bytes(pattern_of(setup_set, e), e.n);
  }
  setup += std::string("640x350)") + std::string(1, '\0');

  std::string grb;
  for (int b = 0; b < 256; ++b) grb += static_cast<char>(b);
  const std::string lgo = std::string("\xFF\r\n\x1A", 4) + "sample logo\r\n";

  const bool ok = write_file(dir + "/EGAHIRES.DRV", driver) && write_file(dir + "/setup.exe", setup) &&
                  write_file(dir + "/egahires.grb", grb) && write_file(dir + "/egahires.lgo", lgo);
  return ok ? 0 : 1;
}
