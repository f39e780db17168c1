// The failure lines that more than one job prints, each written once.
#pragma once

namespace file_messages {
constexpr const char* could_not_write = "Could not write to %s.\n";
constexpr const char* could_not_read = "Could not read %s.\n";
// A companion that does not open and a copy that cannot be made say the
// same; the documents list it once.
constexpr const char* cannot_open = "Cannot open %s\n";
// A driver or the setup program that does not open, named alone.
constexpr const char* cannot_open_for_read = "Cannot open %s for read.\n";
}  // namespace file_messages
