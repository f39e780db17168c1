// Test data written as hex dumps: from_hex("90 B8 47 00") is four bytes.
#pragma once

#include <cstdlib>
#include <string>

inline std::string from_hex(const std::string& dump) {
  std::string bytes;
  for (std::size_t i = 0; i < dump.size();) {
    if (dump[i] == ' ') {
      ++i;
      continue;
    }
    bytes += static_cast<char>(std::strtoul(dump.substr(i, 2).c_str(), nullptr, 16));
    i += 2;
  }
  return bytes;
}
