#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/console.h"
#include "platform/platform.h"

namespace fake {

std::map<std::string, File> files;
std::string out, err;
bool out_fails = false;
int open_handles = 0;
int most_open = 0;
int writes_to_inputs = 0;

namespace {

struct Open {
  std::string name;
  long position = 0;
  bool writing = false;
  bool in_use = false;
};

std::vector<Open> handles;

platform::Handle add(const std::string& name, bool writing) {
  handles.push_back({name, 0, writing, true});
  most_open = std::max(most_open, ++open_handles);
  return static_cast<platform::Handle>(handles.size() - 1);
}

}  // namespace

void reset() {
  files.clear();
  handles.clear();
  out.clear();
  err.clear();
  out_fails = false;
  open_handles = 0;
  most_open = 0;
  writes_to_inputs = 0;
  console::reset();
}

}  // namespace fake

namespace platform {

using fake::files;
using fake::handles;

void start() {}

Handle open_for_read(const char* name) {
  auto it = files.find(name);
  if (it == files.end() || it->second.directory) return no_file;
  return fake::add(name, false);
}

Handle create_for_write(const char* name) {
  auto it = files.find(name);
  if (it != files.end() && it->second.directory) return no_file;
  if (it != files.end() && it->second.inode != 0) ++fake::writes_to_inputs;
  files[name].bytes.clear();
  return fake::add(name, true);
}

bool same_file(const char* a, const char* b) {
  auto x = files.find(a), y = files.find(b);
  if (x == files.end() || y == files.end()) return false;
  return x == y || (x->second.inode != 0 && x->second.inode == y->second.inode);
}

int read(Handle file, u8* bytes, u16 count) {
  fake::Open& h = handles.at(file);
  const fake::File& f = files.at(h.name);
  long n = std::min<long>(count, static_cast<long>(f.bytes.size()) - h.position);
  if (f.read_fails_at >= 0 && h.position + n > f.read_fails_at) {
    if (h.position >= f.read_fails_at) return -1;
    n = f.read_fails_at - h.position;  // a short read first, then the error
  }
  std::copy_n(f.bytes.data() + h.position, n, bytes);
  h.position += n;
  return static_cast<int>(n);
}

bool write(Handle file, const u8* bytes, u16 count) {
  fake::Open& h = handles.at(file);
  fake::File& f = files.at(h.name);
  long fits = count;
  if (f.disk_space >= 0) fits = std::min<long>(count, f.disk_space - static_cast<long>(f.bytes.size()));
  f.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(fits));
  return fits == count;
}

bool close(Handle file) {
  fake::Open& h = handles.at(file);
  if (!h.in_use) {
    ADD_FAILURE() << h.name << " closed twice";
    return false;
  }
  h.in_use = false;
  --fake::open_handles;
  return !(h.writing && files.at(h.name).close_fails);
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out && fake::out_fails) return false;
  (stream == Stream::out ? fake::out : fake::err).append(bytes, count);
  return true;
}

void exit(int) { std::abort(); }  // the conversion itself never exits

}  // namespace platform
