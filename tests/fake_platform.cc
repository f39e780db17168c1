#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"

namespace fake {

std::map<std::string, File> files;
std::string out, err;
bool out_fails = false;
int open_handles = 0;
int most_open = 0;
std::vector<std::string> removed, created;
bool listing_fails = false;
const char* stream_into[3] = {};
std::vector<std::string> arguments;
bool cannot_exchange = false;
long fail_at = -1;
bool listing_faulted = false;
int fail_how = 0;
long calls = 0;

namespace {

struct Open {
  std::string name;
  long position = 0;
  bool writing = false;
  bool in_use = false;
};

std::vector<Open> handles;
long next_id = 1;
// The names the listing holds: every file's, or with listing_fails those
// the run asked for as they stand; and the names made since.
// Where the listing could not be read whole, the names it looked up one by
// one, and those made since: only these are seen. Otherwise the listing is
// every file there is, as it is now.
std::vector<std::string> listed;
bool listing_whole = true;
// Every name handed out, kept for good, so that one handed out in an
// earlier test still points at a name.
std::set<std::string> interned;
bool listing_read = false;
// The output whose room was last asked: a new file takes its faults.
std::string pending_output;
// Names made by create_new: a new file under one is no old output.
std::vector<std::string> made;

platform::Handle add(const std::string& name, bool writing) {
  handles.push_back({name, 0, writing, true});
  most_open = std::max(most_open, ++open_handles);
  return static_cast<platform::Handle>(handles.size() - 1);
}

void list(const std::string& name) {
  if (std::find(listed.begin(), listed.end(), name) == listed.end()) listed.push_back(name);
}

bool is_made(const std::string& name) { return std::find(made.begin(), made.end(), name) != made.end(); }

// The file a name opens to, through a link; null if none.
File* opened(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  if (it->second.through.empty()) return &it->second;
  auto far = files.find(it->second.through);
  return far == files.end() ? nullptr : &far->second;
}

// Whether this call is the one that fails.
bool faulted() { return calls++ == fail_at; }

}  // namespace

void reset() {
  files.clear();
  handles.clear();
  out.clear();
  err.clear();
  out_fails = false;
  open_handles = 0;
  most_open = 0;
  removed.clear();
  created.clear();
  listing_fails = false;
  for (const char*& into : stream_into) into = nullptr;
  arguments.clear();
  cannot_exchange = false;
  fail_at = -1;
  listing_faulted = false;
  fail_how = 0;
  calls = 0;
  listed.clear();
  listing_whole = true;
  listing_read = false;
  pending_output.clear();
  made.clear();
  next_id = 1;
  console::reset();
}

}  // namespace fake

namespace platform {

using fake::files;
using fake::handles;

void start() {}

// With no listing, only the names asked for are seen, as they stand.
void read_directory(const char* const* names, u16 count) {
  fake::listed.clear();
  fake::listing_read = true;
  const bool faulted = fake::faulted();
  fake::listing_faulted = fake::listing_faulted || faulted;
  fake::listing_whole = !fake::listing_fails && !faulted;
  for (auto& [name, file] : files) {
    if (file.id == 0) file.id = fake::next_id++;
    for (u16 i = 0; i < count && !fake::listing_whole; ++i)
      if (name == names[i]) fake::list(name);
  }
}

bool spelling(const char* name, u16 index, Entry& entry) {
  for (const auto& [n, file] : files) {
    if (!fake::listing_whole && std::find(fake::listed.begin(), fake::listed.end(), n) == fake::listed.end()) continue;
    if (strcasecmp(n.c_str(), name) != 0) continue;
    if (index-- != 0) continue;
    const fake::File& f = file;
    entry.name = fake::interned.insert(n).first->c_str();
    entry.may_lead_elsewhere = !f.through.empty();
    entry.folder = f.directory;
    return true;
  }
  return false;
}

namespace {
// Moves the file under from to to, noting where an old output came from.
void move(const std::string& from, const std::string& to) {
  fake::File f = std::move(files.at(from));
  files.erase(from);
  if (!fake::is_made(from) && f.came_from.empty()) f.came_from = from;
  if (fake::is_made(from)) {
    fake::created.push_back(to);
    fake::made.push_back(to);
  }
  files[to] = std::move(f);
  fake::list(to);
}
}  // namespace

namespace {
Stamp stamp_of(const char* name) {
  Stamp s;
  const fake::File* f = fake::opened(name);
  if (f == nullptr) return s;
  s.kind = f->directory ? Kind::other : Kind::file;
  s.inode = static_cast<unsigned long long>(f->id);
  s.size = f->bytes.size();
  return s;
}

}  // namespace

Renamed rename_new(const char* from, const char* to) {
  if (fake::faulted()) return fake::fail_how == 0 ? Renamed::exists : Renamed::failed;
  if (files.count(from) == 0 || files.at(from).stuck) return Renamed::failed;
  if (files.count(to) != 0) return Renamed::exists;
  move(from, to);
  return Renamed::done;
}

Exchanged exchange(const char* a, const char* b) {
  if (fake::faulted()) return fake::fail_how == 0 ? Exchanged::cannot : Exchanged::failed;
  if (fake::cannot_exchange) return Exchanged::cannot;
  if (files.count(a) == 0 || files.count(b) == 0 || files.at(a).stuck || files.at(b).stuck) return Exchanged::failed;
  fake::File x = std::move(files.at(a));
  fake::File y = std::move(files.at(b));
  const bool a_made = fake::is_made(a);
  const bool b_made = fake::is_made(b);
  if (!b_made && y.came_from.empty()) y.came_from = b;
  if (!a_made && x.came_from.empty()) x.came_from = a;
  if (a_made) fake::created.push_back(b);
  // Each name's newness goes with its file.
  fake::made.erase(std::remove_if(fake::made.begin(), fake::made.end(),
                                  [&](const std::string& n) { return n == a || n == b; }),
                   fake::made.end());
  if (a_made) fake::made.push_back(b);
  if (b_made) fake::made.push_back(a);
  files[a] = std::move(y);
  files[b] = std::move(x);
  return Exchanged::done;
}

bool remove(const char* name) {
  if (fake::faulted()) return false;
  auto it = files.find(name);
  if (it == files.end()) return true;
  if (it->second.stuck) return false;
  if (!it->second.came_from.empty()) fake::removed.push_back(it->second.came_from);
  files.erase(it);
  return true;
}

bool may_replace(const char* name, Stamp& old) {
  old = stamp_of(name);
  if (fake::faulted()) return false;
  auto it = files.find(name);
  if (it == files.end()) return true;
  return !it->second.directory && !it->second.read_only;
}

bool room_for(const char* name, Size, Handle) {
  fake::pending_output = name;
  if (fake::faulted()) return false;
  auto it = files.find(name);
  return it == files.end() || !it->second.no_room;
}


// A stamp or a look that fails tells of nothing there, or of another file.
Stamp stamp(const char* name) {
  Stamp s = stamp_of(name);
  if (fake::faulted()) {
    if (fake::fail_how == 0) return Stamp{};
    s.inode += 1000;
  }
  return s;
}

Stamp look(const char* name, bool) { return stamp(name); }

Stamp stamp(Stream stream) {
  const char* into = stream == Stream::err ? fake::stream_into[1]
                                           : (fake::stream_into[0] != nullptr ? fake::stream_into[0] : fake::stream_into[2]);
  if (into == nullptr) return Stamp{};
  for (const auto& [name, file] : files)
    if (strcasecmp(name.c_str(), into) == 0 && name == into) return stamp_of(name.c_str());
  ADD_FAILURE() << "a stream into " << into << ", which is no file";
  return Stamp{};
}

// An open file as it is now; a look that fails tells nothing.
Stamp stamp(Handle file) {
  Stamp s = stamp_of(handles.at(file).name.c_str());
  if (fake::faulted()) s.kind = Kind::unknown;
  return s;
}

const char* stream_path(Stream) { return nullptr; }
Handle open_stream(Stream) { return no_file; }

bool same_file(const Stamp& a, const Stamp& b, bool) { return a.kind == b.kind && a.inode == b.inode; }

Handle create_new(const char* name, const char*, bool& exists) {
  exists = false;
  if (fake::faulted()) {
    exists = fake::fail_how == 0;
    return no_file;
  }
  if (files.count(name) != 0) {
    exists = true;
    return no_file;
  }
  fake::File f;
  f.id = fake::next_id++;
  auto old = files.find(fake::pending_output);
  if (old != files.end()) {
    f.disk_space = old->second.disk_space;
    f.close_fails = old->second.close_fails;
  }
  files[name] = f;
  fake::made.push_back(name);
  fake::list(name);
  return fake::add(name, true);
}

Handle open_for_read(const char* name) {
  if (fake::faulted()) return no_file;
  const fake::File* f = fake::opened(name);
  if (f == nullptr || f->directory) return no_file;
  return fake::add(name, false);
}

int read(Handle file, u8* bytes, u16 count) {
  fake::Open& h = handles.at(file);
  if (fake::faulted()) return -1;
  fake::File& f = *fake::opened(h.name);
  long n = std::min<long>(count, static_cast<long>(f.bytes.size()) - h.position);
  if (f.read_fails_at >= 0 && h.position + n > f.read_fails_at) {
    if (h.position >= f.read_fails_at) {
      if (f.fails_once) f.read_fails_at = -1;
      return -1;
    }
    n = f.read_fails_at - h.position;  // a short read first, then the error
  }
  std::copy_n(f.bytes.data() + h.position, n, bytes);
  h.position += n;
  return static_cast<int>(n);
}

bool write(Handle file, const u8* bytes, u16 count) {
  fake::Open& h = handles.at(file);
  fake::File& f = files.at(h.name);
  // A failed write may have written part of its bytes.
  long fits = fake::faulted() ? count / 2 : count;
  if (f.disk_space >= 0) fits = std::min<long>(fits, f.disk_space - static_cast<long>(f.bytes.size()));
  f.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(fits));
  return fits == count;
}

bool file_length(Handle file, Size& length) {
  const fake::File& f = files.at(handles.at(file).name);
  if (fake::faulted()) {
    if (fake::fail_how == 0) return false;
    length = f.bytes.size() + 1;  // a length that is not what was written
    return true;
  }
  length = f.bytes.size();
  return true;
}

bool close(Handle file) {
  fake::Open& h = handles.at(file);
  if (!h.in_use) {
    ADD_FAILURE() << h.name << " closed twice";
    return false;
  }
  h.in_use = false;
  --fake::open_handles;
  if (fake::faulted()) return false;
  return !h.writing || !files.at(h.name).close_fails;
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out && (fake::out_fails || fake::faulted())) return false;
  (stream == Stream::out ? fake::out : fake::err).append(bytes, count);
  return true;
}

const char* argument(u16 index) {
  return index < fake::arguments.size() ? fake::arguments[index].c_str() : nullptr;
}

void exit(int) { std::abort(); }  // the conversion itself never exits

}  // namespace platform
