#include "platform/web/directory.h"

#include "common/names.h"
#include "common/text.h"

// The first free byte past the module's data and stack, where wasm-ld puts
// the heap the module never uses: the page lays the listing there.
extern "C" unsigned char __heap_base;

namespace web {

namespace {

// The longest name the run makes, with its terminator: the run's have 12
// letters at most.
constexpr unsigned name_capacity = 32;
// Names are never reused, so that a name handed out stays good.
constexpr unsigned made_capacity = 64;
Entry made[made_capacity];
char made_names[made_capacity][name_capacity];
unsigned made_count = 0;
Entry* listed = nullptr;
unsigned listed_count = 0;

}  // namespace

bool same_name(const char* a, const char* b) { return ::names::same_ignoring_case(a, b); }

namespace {

// Calls visit on every entry still in the directory, the page's, then the
// run's, until it returns true; that entry, or null.
template <typename Visit>
Entry* each_entry(Visit visit) {
  for (unsigned i = 0; i < listed_count; ++i)
    if (listed[i].removed == 0 && visit(listed[i])) return &listed[i];
  for (unsigned i = 0; i < made_count; ++i)
    if (made[i].removed == 0 && visit(made[i])) return &made[i];
  return nullptr;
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
  const Entry* e = each_entry([&](const Entry& x) { return x.file == file; });
  return e != nullptr ? e->name : nullptr;
}

Entry* find(const char* name) {
  Entry* best = nullptr;
  each_entry([&](Entry& e) {
    if (::names::better(name, e.name, best != nullptr ? best->name : nullptr)) best = &e;
    return false;
  });
  return best;
}

Entry* find_exact(const char* name) {
  return each_entry([&](const Entry& e) { return same_text(e.name, name); });
}

Entry* spelling(const char* name, unsigned index) {
  return each_entry([&](const Entry& e) { return same_name(e.name, name) && index-- == 0; });
}

bool made_by_the_run(int file) { return file >= static_cast<int>(listed_count); }

bool add_entry(const char* name, int file) {
  const unsigned length = length_of(name);
  if (length >= name_capacity) return false;
  if (made_count == made_capacity) return false;
  const unsigned slot = made_count++;
  for (unsigned i = 0; i <= length; ++i) made_names[slot][i] = name[i];
  made[slot] = {made_names[slot], file, 0};
  return true;
}

}  // namespace web
