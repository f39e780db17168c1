// The four files a complete run reads, under the names it looks for first:
// what the sample directory holds, and what the tests and the benchmarks
// make wherever they need a complete run's inputs.
#pragma once

namespace run_inputs {
constexpr const char* driver = "EGAHIRES.DRV";
constexpr const char* setup = "setup.exe";
constexpr const char* grb = "egahires.grb";
constexpr const char* lgo = "egahires.lgo";
constexpr const char* const all[] = {driver, setup, grb, lgo};
}  // namespace run_inputs
