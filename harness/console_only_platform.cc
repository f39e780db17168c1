#include "harness/console_only_platform.h"

#include <cstdlib>

#include "platform/platform.h"

std::string console_text;

namespace platform {
void start() {}
Handle open_for_read(const char*) { std::abort(); }
Listing list_directory(const char* const*, u16, const char* const*, u16) { std::abort(); }
Size length(Handle) { std::abort(); }
Handle create_for_write(const char*, Size, Refusal&) { std::abort(); }
void abandon(Handle) { std::abort(); }
int read(Handle, u8*, u16) { std::abort(); }
bool write(Handle, const u8*, u16) { std::abort(); }
bool close(Handle) { std::abort(); }
bool write_console(Stream, const char* bytes, u16 count) {
  console_text.append(bytes, count);
  return true;
}
const char* argument(u16) { std::abort(); }
void exit(int) { std::abort(); }
}  // namespace platform
