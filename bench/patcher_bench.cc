// The patcher over 40000-byte images, for each set, with every pattern
// planted and with none, beside a plain byte-by-byte sliding scan of the
// same semantics; and all three sets over the sample directory's images,
// which is the patching that one run of the program does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "patch/patcher.h"
#include "patchsets/patchsets.h"
#include "harness/console_only_platform.h"
#include "harness/plain_scan.h"

namespace {

const PatchSet* const sets[] = {&vga_driver_set, &vesa_driver_set, &setup_set};
const char* const set_names[] = {"vga", "vesa", "setup"};

bool holds_a_pattern(const std::string& bytes, const PatchSet& set) {
  for (u16 e = 0; e < set.count; ++e)
    if (bytes.find(std::string(reinterpret_cast<const char*>(pattern_of(set, set.entries[e])), set.entries[e].n)) !=
        std::string::npos)
      return true;
  return false;
}

// Random filler; with planted, every pattern of the set at spaced offsets.
std::string make_image(const PatchSet& set, bool planted) {
  std::mt19937 random(7);
  std::string bytes(image_capacity, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  while (holds_a_pattern(bytes, set))  // take out chance matches
    for (u16 e = 0; e < set.count; ++e) {
      const std::string p(reinterpret_cast<const char*>(pattern_of(set, set.entries[e])), set.entries[e].n);
      for (std::size_t at = bytes.find(p); at != std::string::npos; at = bytes.find(p, at + 1))
        bytes[at] = static_cast<char>(random());
    }
  if (planted)
    for (u16 e = 0; e < set.count; ++e)
      bytes.replace(1000 + e * 3000, set.entries[e].n,
                    reinterpret_cast<const char*>(pattern_of(set, set.entries[e])), set.entries[e].n);
  return bytes;
}

WorkingImage image;

void load(const std::string& bytes) {
  std::memcpy(image.bytes, bytes.data(), bytes.size());
  image.length = static_cast<u16>(bytes.size());
}

template <bool fast>
void BM_full_image(benchmark::State& state) {
  const PatchSet& set = *sets[state.range(0)];
  const std::string bytes = make_image(set, state.range(1) != 0);
  for (auto _ : state) {
    load(bytes);
    console_text.clear();  // reports are formatted as in a real run, then dropped
    if (fast) {
      apply_patch_set(image, set);
    } else {
      plain_scan(image.bytes, image.length, set, &console_text);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(set_names[state.range(0)]) + (state.range(1) ? ", every pattern" : ", none"));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image_capacity);
}

void image_args(benchmark::internal::Benchmark* b) {
  for (int set = 0; set < 3; ++set)
    for (int planted = 1; planted >= 0; --planted) b->Args({set, planted});
}

BENCHMARK(BM_full_image<true>)->Name("patcher")->Apply(image_args);
BENCHMARK(BM_full_image<false>)->Name("plain_sliding_scan")->Apply(image_args);

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The three jobs' patching on the sample directory, as one run does it.
void BM_sample_run(benchmark::State& state) {
  const std::string driver = read_file(SAMPLE_DIR "/EGAHIRES.DRV");
  const std::string setup = read_file(SAMPLE_DIR "/setup.exe");
  if (driver.empty() || setup.empty()) state.SkipWithError("no sample directory; build the project first");
  for (auto _ : state) {
    console_text.clear();
    load(driver);
    apply_patch_set(image, vga_driver_set);
    load(driver);
    apply_patch_set(image, vesa_driver_set);
    load(setup);
    apply_patch_set(image, setup_set);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_sample_run)->Name("sample_run_patching");

}  // namespace

BENCHMARK_MAIN();
