// A platform for code that patches and never touches a file: the fuzzer and
// the benchmark. Any file call aborts; console text is kept in console_text.
#pragma once

#include <string>

extern std::string console_text;
