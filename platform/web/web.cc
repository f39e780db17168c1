// The platform in a web page: the page holds the files and shows the
// console; the module reaches both through the host's functions, over the
// directory the page laid down before the run.
#include "common/text.h"
#include "platform/platform.h"
#include "platform/web/directory.h"
#include "platform/web/host.h"

namespace platform {

namespace {

struct Open {
  int file;  // the page's number for it
  bool output;
  bool used;
  double position;  // a double holds any size a page's file can have
};

// The run holds two files open at most: an input and its output.
constexpr int open_capacity = 8;
Open open_files[open_capacity];

Handle take_slot(int file, bool output) {
  for (int h = 0; h < open_capacity; ++h) {
    if (open_files[h].used) continue;
    open_files[h] = {file, output, true, 0};
    return h;
  }
  return no_file;
}

}  // namespace

// The page's streams are always there.
void start() {}

// A page is handed files, never links, and the listing is laid down
// before the run: there is nothing more to look at.
Listing list_directory(const char* const*, u16, const char* const*, u16) { return {}; }

Handle open_for_read(const char* name) {
  const web::Entry* e = web::find(name);
  return e == nullptr ? no_file : take_slot(e->file, false);
}

// A page has no drive to fill.
Size length(Handle) { return 0; }

// The picked files are the user's and are never written: an output only
// takes their names' place in this run's directory, under the spelling
// that stood there, as a file system that ignores case keeps it. No picked
// file can be a link, so no input reaches its file through an output's name.
Handle create_for_write(const char* name, Size, Refusal&) {
  const web::Entry* standing = web::find(name);
  char spelling[web::name_capacity];
  if (!web::copy_name(spelling, standing != nullptr ? standing->name : name)) return no_file;
  web::clear_name(spelling);
  const int file = web::host_create(spelling, static_cast<int>(length_of(spelling)));
  if (file < 0) return no_file;
  const Handle h = take_slot(file, true);
  if (h == no_file || !web::add_entry(spelling, file)) {
    if (h != no_file) open_files[h].used = false;
    web::host_close(file);
    return no_file;
  }
  return h;
}

int read(Handle h, u8* bytes, u16 count) {
  Open& f = open_files[h];
  const int got = web::host_read(f.file, f.position, bytes, count);
  if (got > 0) f.position += got;
  return got;
}

bool write(Handle h, const u8* bytes, u16 count) {
  return count == 0 || web::host_write(open_files[h].file, bytes, count) != 0;
}

bool close(Handle h) {
  Open& f = open_files[h];
  f.used = false;
  return !f.output || web::host_close(f.file) != 0;
}

// No picked file is ever replaced, so nothing is put back: the output is
// closed, and the run's failure tells the page that it is not whole.
void abandon(Handle h) { close(h); }

bool write_console(Stream stream, const char* bytes, u16 count) {
  return count == 0 || web::host_console(stream == Stream::out ? 0 : 1, bytes, count) != 0;
}

// A page passes no command line.
const char* argument(u16) { return nullptr; }

void exit(int status) { web::host_exit(status); }

}  // namespace platform
