#include "platform/web/directory.h"

#include "common/text.h"

// The first free byte past the module's data and stack, where wasm-ld puts
// the heap the module never uses: the page lays the listing there.
extern "C" unsigned char __heap_base;

namespace web {

namespace {

constexpr unsigned made_capacity = 16;
Entry made[made_capacity];
char made_names[made_capacity][name_capacity];
unsigned made_count = 0;

unsigned char folded(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool equal_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (folded(*a) != folded(*b)) return false;
    if (*a == '\0') return true;
  }
}

// As strcmp: negative, zero or positive as a sorts before, with or after b.
int compare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = *a, y = *b;
    if (x != y || x == '\0') return x - y;
  }
}

// Calls visit on every entry still in the directory: the page's, then the run's.
template <typename Visit>
void each_entry(Visit visit) {
  Listing& l = listing();
  for (unsigned i = 0; i < l.count; ++i)
    if (l.entries[i].removed == 0) visit(l.entries[i]);
  for (unsigned i = 0; i < made_count; ++i)
    if (made[i].removed == 0) visit(made[i]);
}

}  // namespace

Listing& listing() { return *reinterpret_cast<Listing*>(&__heap_base); }

const Entry* find(const char* name) {
  const Entry* exact = nullptr;
  const Entry* best = nullptr;
  each_entry([&](const Entry& e) {
    if (compare(e.name, name) == 0) exact = &e;
    if (equal_ignoring_case(e.name, name) && (best == nullptr || compare(e.name, best->name) < 0)) best = &e;
  });
  return exact != nullptr ? exact : best;
}

void clear_name(const char* name) {
  each_entry([&](Entry& e) {
    if (equal_ignoring_case(e.name, name)) e.removed = 1;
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
