// The whole run over the in-memory platform with a fault at every call:
// each primitive call that can fail fails in each of its ways, one at a
// time. Whatever fails, the inputs keep their bytes, every output's name
// holds its old bytes or its whole new ones, nothing but the program's own
// names is left beside them, and the next run makes everything whole and
// clears what was left.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "console/console.h"
#include "run/run.h"
#include "tests/fake_fixture.h"

namespace {

class FaultTableTest : public fake::FakeTest {};

const char* const outputs[] = {"VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb",
                               "vgahires.lgo", "vesa800.grb", "vesa800.lgo"};

bool own_name(const std::string& name) { return name.find(".~") != std::string::npos; }

std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> all;
  for (const auto& [name, file] : fake::files) all[name] = file.bytes;
  return all;
}

TEST_F(FaultTableTest, EveryFaultLeavesEachNameOldOrWholeNew) {
  struct Scenario {
    const char* what;
    std::function<void()> arrange;
  };
  const Scenario scenarios[] = {
      {"a first run", [] {}},
      {"over earlier outputs",
       [] {
         for (const char* o : outputs) fake::files[o].bytes = std::string("old ") + o;
       }},
      {"over earlier outputs, with no exchange",
       [] {
         fake::cannot_exchange = true;
         for (const char* o : outputs) fake::files[o].bytes = std::string("old ") + o;
       }},
      {"over an output in two spellings and a leftover",
       [] {
         fake::files["VGAHIRES.DRV"].bytes = "old VGAHIRES.DRV";
         fake::files["vgahires.drv"].bytes = "old vgahires.drv";
         fake::files["VGAHIRES.~D0"].bytes = "left by a run cut short";
       }},
  };
  for (const Scenario& s : scenarios) {
    // A clean run: the new bytes of every output, and how many calls it takes.
    fake::reset();
    SetUp();
    s.arrange();
    const std::map<std::string, std::string> before = snapshot();
    ASSERT_EQ(run_all(), 0) << s.what;
    const std::map<std::string, std::string> whole = snapshot();
    const long calls = fake::calls;
    for (const char* o : outputs) ASSERT_EQ(whole.count(o), 1u) << s.what << ": " << o;

    for (long at = 0; at < calls; ++at)
      for (int how = 0; how < 2; ++how) {
        const std::string where = std::string(s.what) + ", call " + std::to_string(at) + " way " + std::to_string(how);
        fake::reset();
        SetUp();
        s.arrange();
        fake::fail_at = at;
        fake::fail_how = how;
        const int status = run_all();
        EXPECT_EQ(fake::open_handles, 0) << where << ": a file was left open";
        const std::map<std::string, std::string> after = snapshot();
        for (const char* input : run_inputs::all) EXPECT_EQ(after.at(input), before.at(input)) << where;
        for (const char* o : outputs) {
          if (after.count(o) == 0) {
            EXPECT_EQ(before.count(o), 0u) << where << ": " << o << " is gone";
            continue;
          }
          const std::string& now = after.at(o);
          const bool old = before.count(o) != 0 && now == before.at(o);
          EXPECT_TRUE(old || now == whole.at(o)) << where << ": " << o << " holds neither its old nor its new bytes";
        }
        for (const auto& [name, bytes] : after)
          EXPECT_TRUE(before.count(name) != 0 || whole.count(name) != 0 || own_name(name))
              << where << ": " << name << " was made";
        // The run stops at the first output that fails: those before it are
        // new, it and those after it as they stood, unless only the old
        // file's removal or the report failed, after it stood whole.
        std::size_t made = 0;
        while (made < std::size(outputs) && after.count(outputs[made]) != 0 && after.at(outputs[made]) == whole.at(outputs[made]))
          ++made;
        for (std::size_t k = made; k < std::size(outputs); ++k) {
          const char* o = outputs[k];
          EXPECT_EQ(after.count(o), before.count(o)) << where << ": " << o << " after a failure";
          if (before.count(o) != 0 && after.count(o) != 0) {
            EXPECT_EQ(after.at(o), before.at(o)) << where << ": " << o << " after a failure";
          }
        }
        const bool after_it_stood = fake::err.rfind("Could not remove", 0) == 0 ||
                                    fake::err == "Could not write to standard output.\r\n";
        if (status != 0 && !after_it_stood) {
          EXPECT_LT(made, std::size(outputs)) << where << ": a failed run made every output: " << fake::err;
        }
        if (status == 0) {
          for (const char* o : outputs) EXPECT_EQ(after.at(o), whole.at(o)) << where << ": status 0, but " << o;
          // Only a directory that could not be read hides other spellings
          // and leftovers, which then stay.
          if (!fake::listing_faulted) {
            EXPECT_EQ(after, whole) << where << ": status 0, but not as a clean run left it";
          }
        } else {
          EXPECT_NE(fake::err, "") << where << ": a failed run says why";
        }

        // The next run, with no fault, makes everything and clears the rest.
        fake::fail_at = -1;
        fake::err.clear();
        fake::out.clear();
        console::reset();
        EXPECT_EQ(run_all(), 0) << where << ", then again: " << fake::err;
        std::map<std::string, std::string> again = snapshot();
        for (const auto& [name, bytes] : whole) EXPECT_EQ(again[name], bytes) << where << ", then again: " << name;
        for (const auto& [name, bytes] : again)
          EXPECT_FALSE(own_name(name)) << where << ", then again: " << name << " is left";
      }
  }
}

}  // namespace
