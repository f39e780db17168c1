#include "platform/web/directory.h"

#include "common/names.h"
#include "common/text.h"

// The first free byte past the module's data and stack, where wasm-ld puts
// the heap the module never uses: the page lays the listing there.
extern "C" unsigned char __heap_base;

namespace web {

namespace {

constexpr unsigned made_capacity = 16;
Entry made[made_capacity];
Entry* listed = nullptr;
unsigned listed_count = 0;
char made_names[made_capacity][name_capacity];
unsigned made_count = 0;

}  // namespace

bool same_name(const char* a, const char* b) { return ::names::same_ignoring_case(a, b); }

namespace {

// Calls visit on every entry still in the directory: the page's, then the run's.
template <typename Visit>
void each_entry(Visit visit) {
  for (unsigned i = 0; i < listed_count; ++i)
    if (listed[i].removed == 0) visit(listed[i]);
  for (unsigned i = 0; i < made_count; ++i)
    if (made[i].removed == 0) visit(made[i]);
}

}  // namespace

char* names() { return reinterpret_cast<char*>(&__heap_base); }

char* lay_listing(unsigned count, char* end) {
  constexpr unsigned long page = 65536;
  const unsigned long first = (reinterpret_cast<unsigned long>(end) + alignof(Entry) - 1) & ~(alignof(Entry) - 1);
  const unsigned long past = first + static_cast<unsigned long>(count) * sizeof(Entry);
  const unsigned long have = __builtin_wasm_memory_size(0) * page;
  if (past > have && __builtin_wasm_memory_grow(0, (past - have + page - 1) / page) == static_cast<unsigned long>(-1))
    return nullptr;
  listed = reinterpret_cast<Entry*>(first);
  listed_count = count;
  const char* name = names();
  for (unsigned i = 0; i < count; ++i) {
    listed[i] = {name, static_cast<int>(i), 0};
    name += length_of(name) + 1;
  }
  return reinterpret_cast<char*>(past);
}

const char* name_of(int file) {
  const char* found = nullptr;
  each_entry([&](const Entry& e) {
    if (e.file == file) found = e.name;
  });
  return found;
}

const Entry* find(const char* name) {
  const Entry* best = nullptr;
  each_entry([&](const Entry& e) {
    if (::names::better(name, e.name, best != nullptr ? best->name : nullptr)) best = &e;
  });
  return best;
}

void clear_name(const char* name) {
  each_entry([&](Entry& e) {
    if (same_name(e.name, name)) e.removed = 1;
  });
}

bool copy_name(char (&to)[name_capacity], const char* name) {
  const unsigned length = length_of(name);
  if (length >= name_capacity) return false;
  for (unsigned i = 0; i <= length; ++i) to[i] = name[i];
  return true;
}

bool add_entry(const char (&name)[name_capacity], int file) {
  if (made_count == made_capacity) return false;
  copy_name(made_names[made_count], name);
  made[made_count] = {made_names[made_count], file, 0};
  ++made_count;
  return true;
}

}  // namespace web
