// The failure lines that more than one job prints, each written once.
#pragma once

namespace file_messages {
constexpr const char* could_not_write = "Could not write to %s.\n";
constexpr const char* could_not_read = "Could not read %s.\n";
}  // namespace file_messages
