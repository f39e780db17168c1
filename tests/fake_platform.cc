#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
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

namespace {

// The inputs that list_directory saw reach through another name: that name
// and the input's.
std::vector<std::pair<std::string, std::string>> reaches;

struct Open {
  std::string name;
  long position = 0;
  bool writing = false;
  bool in_use = false;
};

std::vector<Open> handles;

// What stood under the name of the output being written, moved aside until
// the output is closed whole.
std::vector<std::pair<std::string, File>> aside;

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
  removed.clear();
  created.clear();
  listing_fails = false;
  for (const char*& into : stream_into) into = nullptr;
  arguments.clear();
  reaches.clear();
  aside.clear();
  console::reset();
}

}  // namespace fake

namespace platform {

using fake::files;
using fake::handles;

void start() {}

// As on POSIX: the inputs that reach through a name, in any letter case;
// with no listing, only the names as given are seen.
Listing list_directory(const char* const* inputs, u16 count, const char* const*, u16) {
  for (const auto& [name, file] : files)
    for (u16 i = 0; i < count; ++i)
      if (!file.through.empty() &&
          (fake::listing_fails ? name.compare(inputs[i]) : strcasecmp(name.c_str(), inputs[i])) == 0)
        fake::reaches.emplace_back(file.through, name);
  Listing seen;
  seen.out_into_input = fake::stream_into[0];
  seen.err_into_input = fake::stream_into[1];
  seen.out_into_output = fake::stream_into[2];
  return seen;
}

Handle open_for_read(const char* name) {
  auto it = files.find(name);
  if (it == files.end() || it->second.directory) return no_file;
  return fake::add(name, false);
}

Size length(Handle file) { return files.at(handles.at(file).name).bytes.size(); }

// As on POSIX and DOS: every spelling of the name is moved aside, or the
// exact name with no listing, and a new file made; its faults belong to
// the name. An input that reaches its file through the name refuses it.
Handle create_for_write(const char* name, Size, Refusal& refusal) {
  for (const auto& [through, input] : fake::reaches)
    if (strcasecmp(through.c_str(), name) == 0) {
      refusal.same_as = input.c_str();
      return no_file;
    }
  std::vector<std::string> spellings;
  for (const auto& [entry, file] : files)
    if ((fake::listing_fails ? entry.compare(name) : strcasecmp(entry.c_str(), name)) == 0) spellings.push_back(entry);
  fake::File made;
  for (const std::string& entry : spellings) {
    const fake::File& old = files.at(entry);
    if (old.directory || old.read_only || old.stuck) return no_file;
    if (old.no_room) {
      refusal.disk_full = true;
      return no_file;
    }
    if (entry == name) {
      made.disk_space = old.disk_space;
      made.close_fails = old.close_fails;
    }
  }
  for (const std::string& entry : spellings) {
    fake::aside.emplace_back(entry, files.at(entry));
    files.erase(entry);
    fake::removed.push_back(entry);
  }
  files[name] = made;
  fake::created.push_back(name);
  return fake::add(name, true);
}

int read(Handle file, u8* bytes, u16 count) {
  fake::Open& h = handles.at(file);
  fake::File& f = files.at(h.name);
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
  long fits = count;
  if (f.disk_space >= 0) fits = std::min<long>(count, f.disk_space - static_cast<long>(f.bytes.size()));
  f.bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(fits));
  return fits == count;
}

namespace {
// The output goes and what stood under its name comes back.
void put_back(const std::string& output) {
  files.erase(output);
  for (auto& [name, file] : fake::aside) files[name] = std::move(file);
  fake::aside.clear();
}

bool release(fake::Open& h) {
  if (!h.in_use) {
    ADD_FAILURE() << h.name << " closed twice";
    return false;
  }
  h.in_use = false;
  --fake::open_handles;
  return true;
}
}  // namespace

bool close(Handle file) {
  fake::Open& h = handles.at(file);
  if (!release(h)) return false;
  if (!h.writing) return true;
  if (files.at(h.name).close_fails) {
    put_back(h.name);
    return false;
  }
  fake::aside.clear();
  return true;
}

void abandon(Handle output) {
  fake::Open& h = handles.at(output);
  if (!h.writing) ADD_FAILURE() << h.name << " abandoned, though only read";
  if (release(h)) put_back(h.name);
}

bool write_console(Stream stream, const char* bytes, u16 count) {
  if (stream == Stream::out && fake::out_fails) return false;
  (stream == Stream::out ? fake::out : fake::err).append(bytes, count);
  return true;
}

const char* argument(u16 index) {
  return index < fake::arguments.size() ? fake::arguments[index].c_str() : nullptr;
}

void exit(int) { std::abort(); }  // the conversion itself never exits

}  // namespace platform
