// The platform in a web page: the page holds the files and shows the
// console; the module reaches both through the host's functions, over the
// directory the page laid down before the run. The picked files are the
// user's and are never written: an output only takes their names' place
// in this run's directory, and the page learns each output's name as it
// changes.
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

// Tells the page the name an output of the run stands under now: the
// spelling that stood there, as a file system that ignores case keeps it.
bool name_output(const web::Entry& e) {
  return !web::made_by_the_run(e.file) || web::host_rename(e.file, e.name, static_cast<int>(length_of(e.name))) != 0;
}

}  // namespace

// The page's streams are always there.
void start() {}

// The listing is laid down before the run: there is nothing to read.
void read_directory(const char* const*, u16) {}

// A page is handed files, never links or folders.
bool spelling(const char* name, u16 index, Entry& entry) {
  const web::Entry* e = web::spelling(name, index);
  if (e == nullptr) return false;
  entry = {e->name, false, false};
  return true;
}

Renamed rename_new(const char* from, const char* to) {
  if (web::find_exact(to) != nullptr || web::spelling(to, 0) != nullptr) return Renamed::exists;
  web::Entry* e = web::find_exact(from);
  if (e == nullptr || !web::add_entry(to, e->file)) return Renamed::failed;
  e->removed = 1;
  return name_output(*web::find_exact(to)) ? Renamed::done : Renamed::failed;
}

Exchanged exchange(const char* a, const char* b) {
  web::Entry* x = web::find_exact(a);
  web::Entry* y = web::find_exact(b);
  if (x == nullptr || y == nullptr) return Exchanged::failed;
  const int file = x->file;
  x->file = y->file;
  y->file = file;
  return name_output(*x) && name_output(*y) ? Exchanged::done : Exchanged::failed;
}

bool remove(const char* name) {
  web::Entry* e = web::find_exact(name);
  if (e == nullptr) return true;
  e->removed = 1;
  if (web::made_by_the_run(e->file)) web::host_remove(e->file);
  return true;
}

bool may_replace(const char* name, Stamp& old) {
  old = stamp(name);
  return true;
}

// A page has no drive to fill.
bool room_for(const char*, Size, Handle) { return true; }

// A page's file is told by its number, which no other file has.
Stamp stamp(const char* name) {
  Stamp s;
  const web::Entry* e = web::find_exact(name);
  if (e == nullptr) return s;
  s.kind = Kind::file;
  s.inode = static_cast<unsigned long long>(e->file);
  s.links = 1;
  return s;
}

Stamp look(const char* name, bool) { return stamp(name); }

// The console is no file.
Stamp stamp(Stream) {
  Stamp s;
  s.kind = Kind::other;
  return s;
}

// An open file is told by its number alone: the page lends the module no
// size or time of a picked file, so a change while it is read goes untold.
Stamp stamp(Handle h) {
  Stamp s;
  s.kind = Kind::file;
  s.inode = static_cast<unsigned long long>(open_files[h].file);
  s.links = 1;
  return s;
}

// The console is no file: it has no path, and nothing to read back.
const char* stream_path(Stream) { return nullptr; }
Handle open_stream(Stream) { return no_file; }

bool same_file(const Stamp& a, const Stamp& b, bool) { return a.kind == b.kind && a.inode == b.inode; }

// The page shows the new file under the output's name from the start.
Handle create_new(const char* name, const char* output, bool& exists) {
  exists = web::spelling(name, 0) != nullptr;
  if (exists) return no_file;
  const int file = web::host_create(output, static_cast<int>(length_of(output)));
  if (file < 0) return no_file;
  const Handle h = take_slot(file, true);
  if (h == no_file || !web::add_entry(name, file)) {
    if (h != no_file) open_files[h].used = false;
    web::host_close(file);
    web::host_remove(file);
    return no_file;
  }
  return h;
}

Handle open_for_read(const char* name) {
  const web::Entry* e = web::find(name);
  return e == nullptr ? no_file : take_slot(e->file, false);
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

bool file_length(Handle h, Size& length) {
  length = static_cast<Size>(web::host_length(open_files[h].file));
  return true;
}

bool close(Handle h) {
  Open& f = open_files[h];
  f.used = false;
  return !f.output || web::host_close(f.file) != 0;
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  return count == 0 || web::host_console(stream == Stream::out ? 0 : 1, bytes, count) != 0;
}

// A page passes no command line.
const char* argument(u16) { return nullptr; }

void exit(int status) { web::host_exit(status); }

}  // namespace platform
