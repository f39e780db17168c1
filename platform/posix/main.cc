// The C start-up's entry point: it keeps the command line for
// platform::argument, then runs the program.
#include "platform/platform.h"

namespace {
int word_count = 0;
char** words = nullptr;
}  // namespace

const char* platform::argument(u16 index) { return index + 1 < word_count ? words[index + 1] : nullptr; }

int main(int argc, char** argv) {
  word_count = argc;
  words = argv;
  hiresgen_main();
}
