// A test over the in-memory platform with the four inputs in place, each
// holding one pattern of its set, and the broken files the tests put there.
#pragma once

#include <gtest/gtest.h>

#include <strings.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "replace/replace.h"
#include "run/jobs.h"
#include "tests/fake_platform.h"
#include "tests/hex.h"

namespace fake {

// One pattern of each set, so each job shows one "Patching" line.
inline const std::string driver = from_hex("90 60 6D 90");
inline const std::string setup = std::string("\0EGAHIRES.DRV\0", 14);

class FakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    files["EGAHIRES.DRV"].bytes = driver;
    files["setup.exe"].bytes = setup;
    files["egahires.grb"].bytes = "grb";
    files["egahires.lgo"].bytes = "lgo";
    // The run's look, which a job takes for granted: a test that calls a
    // job alone gets one, and run_all takes its own.
    list_inputs();
  }
  void TearDown() override { EXPECT_EQ(open_handles, 0) << "a file was left open"; }

  // The look at the directory that run_all takes before its first job.
  static void list_inputs() {
    replace::look(input_names, input_name_count, output_names, output_name_count);
  }
  static bool exists(const std::string& name) { return files.count(name) != 0; }
  static const std::string& bytes(const std::string& name) { return files.at(name).bytes; }
};

inline File read_fails(long at, std::string bytes = std::string(100, 'x')) {
  File f{std::move(bytes)};
  f.read_fails_at = at;
  return f;
}

// An old output under the name, on a disk with room for so many bytes of
// the new one.
inline File disk_space(long bytes) {
  File f{"an old output"};
  f.disk_space = bytes;
  return f;
}

// An old output under the name, whose replacement's close fails.
inline File close_fails() {
  File f{"an old output"};
  f.close_fails = true;
  return f;
}

// Makes output a copy of input, as a hard link shows to a reader; an input
// not yet there is made, holding its own name.
inline std::function<void()> linked(const char* output, const char* input) {
  return [=] {
    if (files.count(input) == 0) files[input].bytes = input;
    files[output] = files[input];
  };
}

// No name the run reads, in any letter case, was removed or made.
inline void expect_no_input_touched(const char* what = "") {
  for (const std::vector<std::string>* log : {&removed, &created})
    for (const std::string& name : *log)
      for (u16 i = 0; i < input_name_count; ++i)
        EXPECT_NE(strcasecmp(name.c_str(), input_names[i]), 0) << what << ": " << name << " was removed or made";
}

// Makes the input a link that reaches its file through the output's name,
// which holds the input's bytes.
inline std::function<void()> reaching_through(const char* input, const char* output) {
  return [=] {
    files[output] = files[input];
    files[input].through = output;
  };
}

inline File with(void (*fault)(File&)) {
  File f{"an old output"};
  fault(f);
  return f;
}

}  // namespace fake
