#include "replace/replace.h"

#include "common/names.h"
#include "replace/own_names.h"

namespace replace {

using platform::Entry;
using platform::Handle;
using platform::no_file;
using platform::Stamp;

namespace {

// An input as noted at the look: a spelling that stands for its name, and,
// once asked, what it opened to.
// Every record here is initialised whole at compile time: a module or a
// DOS program runs no constructors, and a page's module would run them
// again at each export it is asked for.
struct Input {
  const char* entry = nullptr;
  const char* asked = nullptr;  // the name the run asks for it by
  bool may_lead_elsewhere = false;
  bool noted = false;
  Stamp stamp;
};

constexpr u16 most_inputs = 16;
Input inputs[most_inputs];
u16 input_count = 0;

// Asks every input not yet asked what it opens to: before anything is
// changed that could change it.
void note_inputs() {
  for (u16 k = 0; k < input_count; ++k) {
    Input& i = inputs[k];
    if (i.noted || i.entry == nullptr) continue;
    // A link is opened, as where it leads is what counts; a plain file's
    // look tells the same, and costs less.
    i.stamp = i.may_lead_elsewhere ? platform::stamp(i.entry) : platform::look(i.entry);
    i.noted = true;
  }
}

bool any_input_may_lead_elsewhere() {
  for (u16 k = 0; k < input_count; ++k)
    if (inputs[k].may_lead_elsewhere) return true;
  return false;
}

void keep_first(const char*& first, const char* name) {
  if (first == nullptr || names::before(name, first)) first = name;
}

// The spelling that stands for name: the exact one, else the first in byte
// order that equals it ignoring case; null if none.
const char* standing(const char* name) {
  const char* best = nullptr;
  Entry e;
  for (u16 k = 0; platform::spelling(name, k, e); ++k)
    if (names::better(name, e.name, best)) best = e.name;
  return best;
}

// Whether the file a stream writes into and the file opened by name hold
// the same bytes, read side by side from their starts.
bool same_bytes(platform::Stream stream, const char* name) {
  static u8 ours[512], theirs[512];
  const Handle a = platform::open_stream(stream);
  if (a == no_file) return false;
  const Handle b = platform::open_for_read(name);
  bool same = b != no_file;
  while (same) {
    const int got = platform::read(a, ours, sizeof ours);
    int had = 0;
    while (got > 0 && had < got) {
      const int more = platform::read(b, theirs + had, static_cast<u16>(got - had));
      if (more <= 0) break;
      had += more;
    }
    same = got >= 0 && had == got && __builtin_memcmp(ours, theirs, static_cast<unsigned>(got)) == 0;
    if (got <= 0) {
      same = same && got == 0 && platform::read(b, theirs, 1) == 0;
      break;
    }
  }
  platform::close(a);
  if (b != no_file) platform::close(b);
  return same;
}

// Whether the stream with stamp s may write into the file f, found under
// name: by their stamps, or, on another device at the same size, by their
// bytes, as a network mount may show a time of its own.
bool writes_into(const Stamp& s, platform::Stream stream, const Stamp& f, const char* name) {
  if (f.kind != platform::Kind::file) return false;
  if (platform::same_file(s, f, true)) return true;
  return s.device != f.device && s.size != 0 && s.size == f.size && same_bytes(stream, name);
}

// The files of the run a stream may write into, and whether each is an
// input's or what stands under an output's name.
struct Candidate {
  const char* name;
  bool input;
  bool same_inode;  // the device's or not, the inode number is the stream's
  bool same_device;
};
constexpr u16 most_candidates = 16;
struct Candidates {
  Candidate at[most_candidates];
  u16 count = 0;
  void add(const char* name, bool input, const Stamp& s, const Stamp& f) {
    if (count < most_candidates) at[count++] = {name, input, s.inode == f.inode, s.device == f.device};
  }
};

// The last part of a path.
const char* last_part(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/') last = p + 1;
  return last;
}

// Which candidate the stream writes into: on its own device the file of its
// inode, an input's name before an output's, first in byte order; else the
// one of the same inode number, as a mirror passes it through; else the one
// the system says the stream is open on; else, where one is left, that one.
// Otherwise null, and the stream may write into any of them.
const Candidate* chosen(const Candidates& c, platform::Stream stream) {
  const Candidate* best = nullptr;
  const auto pick = [&](bool (*fits)(const Candidate&)) {
    for (u16 k = 0; k < c.count; ++k) {
      const Candidate& x = c.at[k];
      if (!fits(x)) continue;
      if (best == nullptr || (x.input && !best->input) ||
          (x.input == best->input && names::before(x.name, best->name)))
        best = &x;
    }
    return best != nullptr;
  };
  if (pick([](const Candidate& x) { return x.same_device && x.same_inode; })) return best;
  if (pick([](const Candidate& x) { return x.same_inode; })) return best;
  if (const char* path = platform::stream_path(stream)) {
    const char* name = last_part(path);
    for (u16 k = 0; k < c.count; ++k)
      if (names::same(c.at[k].name, name)) return &c.at[k];
  }
  return c.count == 1 ? &c.at[0] : nullptr;
}

// The candidates' names but the first in byte order, joined by " or " in
// byte order into others; the first is returned.
using Others = char[256];
const char* join_candidates(const Candidates& c, Others& others) {
  const char* first = nullptr;
  for (u16 k = 0; k < c.count; ++k) keep_first(first, c.at[k].name);
  u16 used = 0;
  for (const char* last = first;;) {
    const char* next = nullptr;  // the next name after last in byte order
    for (u16 k = 0; k < c.count; ++k)
      if (names::before(last, c.at[k].name) && (next == nullptr || names::before(c.at[k].name, next))) next = c.at[k].name;
    if (next == nullptr) break;
    if (used != 0)
      for (const char* p = " or "; *p != '\0' && used + 1u < sizeof others; ++p) others[used++] = *p;
    for (const char* p = next; *p != '\0' && used + 1u < sizeof others; ++p) others[used++] = *p;
    last = next;
  }
  others[used] = '\0';
  return first;
}
Others out_others, err_others;

// Every file of the run the stream with stamp s may write into: the noted
// inputs, and the entries under the outputs' names themselves, which the
// outputs replace, looked at, not opened, so that a device under a name is
// not disturbed.
void gather(const Stamp& s, platform::Stream stream, const char* const* outputs, u16 output_count, Candidates& c) {
  for (u16 k = 0; k < input_count; ++k)
    if (inputs[k].noted && writes_into(s, stream, inputs[k].stamp, inputs[k].entry))
      c.add(inputs[k].entry, true, s, inputs[k].stamp);
  for (u16 k = 0; k < output_count; ++k) {
    Entry e;
    for (u16 n = 0; platform::spelling(outputs[k], n, e); ++n) {
      const Stamp under = platform::look(e.name, false);
      if (writes_into(s, stream, under, e.name)) c.add(e.name, false, s, under);
    }
  }
}

// What the stream with stamp s writes into, said as Streams says it.
void tell(const Stamp& s, platform::Stream stream, const char* const* outputs, u16 output_count,
          const char*& into_input, const char*& into_output, const char*& or_into) {
  Candidates c;
  gather(s, stream, outputs, output_count, c);
  if (c.count == 0) return;
  if (const Candidate* one = chosen(c, stream)) {
    (one->input ? into_input : into_output) = one->name;
    return;
  }
  Others& others = stream == platform::Stream::out ? out_others : err_others;
  into_input = join_candidates(c, others);
  or_into = others;
}

}  // namespace

Streams look(const char* const* input_names, u16 count, const char* const* outputs, u16 output_count) {
  constexpr u16 most_names = 16;
  const char* asked[most_names] = {};
  u16 asked_count = 0;
  for (u16 k = 0; k < count && asked_count < most_names; ++k) asked[asked_count++] = input_names[k];
  for (u16 k = 0; k < output_count && asked_count < most_names; ++k) asked[asked_count++] = outputs[k];
  platform::read_directory(asked, asked_count);

  // Every spelling of an input's name is an input, as DOS would take it.
  input_count = 0;
  for (u16 k = 0; k < count; ++k) {
    Entry e;
    for (u16 s = 0; input_count < most_inputs && platform::spelling(input_names[k], s, e); ++s) {
      Input& i = inputs[input_count++];
      i = Input{};
      i.entry = e.name;
      i.asked = input_names[k];
      i.may_lead_elsewhere = e.may_lead_elsewhere;
    }
  }

  Streams seen;
  using platform::Stream;
  const Stamp out = platform::stamp(Stream::out);
  const Stamp err = platform::stamp(Stream::err);
  const bool out_file = out.kind == platform::Kind::file;
  const bool err_file = err.kind == platform::Kind::file;
  if (out_file || err_file) note_inputs();
  if (out_file) tell(out, Stream::out, outputs, output_count, seen.out_into_input, seen.out_into_output, seen.out_or);
  if (err_file) tell(err, Stream::err, outputs, output_count, seen.err_into_input, seen.err_into_output, seen.err_or);
  return seen;
}

namespace {
// The input being read, and what it was at its open.
struct Reading {
  Handle file = no_file;
  Stamp at_open;
};
Reading reading;
}  // namespace

Handle open_input(const char* name) {
  const char* entry = standing(name);
  const Handle file = platform::open_for_read(entry != nullptr ? entry : name);
  reading.file = file;
  if (file != no_file) reading.at_open = platform::stamp(file);
  return file;
}

bool read_whole(Handle input, unsigned long long count) {
  return input == reading.file && reading.at_open.kind == platform::Kind::file && reading.at_open.size != 0 &&
         count == reading.at_open.size;
}

bool unchanged(Handle input) {
  if (input != reading.file || reading.at_open.kind != platform::Kind::file) return false;
  const Stamp now = platform::stamp(input);
  return now.kind == platform::Kind::file && platform::same_file(now, reading.at_open, false);
}

namespace {

using Name = char[own_name_capacity];
constexpr u16 name_capacity = 32;

// The output being made, one at a time.
struct Making {
  Handle file = no_file;
  char name[name_capacity] = {};  // as the job asks for it
  Name fresh = {};                // the new file's own name until it is in place
  platform::Size written = 0;
  bool write_failed = false;
  u16 next_own = 0;          // own names below this one are taken
  bool leftovers_removed = false;
};
Making making;

bool stands(const char* name) {
  Entry e;
  return platform::spelling(name, 0, e);
}

// The next of the output's own names that nothing stands under.
bool next_free(Name& name) {
  for (; making.next_own < own_name_count; ++making.next_own) {
    own_name(making.name, making.next_own, name);
    if (!stands(name)) {
      ++making.next_own;
      return true;
    }
  }
  return false;
}

// What the putting in place changed, the last first on the way back.
struct Step {
  enum Kind : u8 { renamed, exchanged } kind = renamed;
  const char* from = nullptr;  // the names as they stood before the step
  char to[name_capacity] = {};
};
constexpr u16 most_steps = 16;
Step steps[most_steps];
u16 step_count = 0;

// What stood under the output's name: its stamp, and where it waits now.
Stamp olds[most_steps];
u16 old_count = 0;
Name waiting[most_steps];
u16 waiting_count = 0;
Name left;  // a leftover that could not be removed
bool proving = false;  // whether the inputs are proven once it is in place

void copy(char* to, const char* from, u16 capacity) {
  u16 k = 0;
  for (; from[k] != '\0' && k + 1 < capacity; ++k) to[k] = from[k];
  to[k] = '\0';
}

bool record(Step::Kind kind, const char* from, const char* to) {
  if (step_count == most_steps) return false;
  Step& s = steps[step_count++];
  s.kind = kind;
  s.from = from;
  copy(s.to, to, name_capacity);
  return true;
}

// Moves what stands under from to a free own name, where it waits.
bool move_aside(const char* from, char (&to)[own_name_capacity]) {
  while (next_free(to)) {
    const platform::Renamed r = platform::rename_new(from, to);
    if (r == platform::Renamed::done) return record(Step::renamed, from, to);
    if (r == platform::Renamed::failed) return false;
  }
  return false;
}

// Every step taken back, the last first. A step that cannot be taken back
// leaves both files whole, each under a name.
void undo() {
  while (step_count != 0) {
    const Step& s = steps[--step_count];
    if (s.kind == Step::exchanged) {
      platform::exchange(s.to, s.from);
    } else {
      platform::rename_new(s.to, s.from);
    }
  }
}

// Whether the input may be one of the old files: by its stamp, or as an
// old file has another name, which may be an input's by now.
bool may_be_old(const Input& i) {
  if (i.stamp.kind != platform::Kind::file) return false;
  for (u16 k = 0; k < old_count; ++k) {
    if (olds[k].kind == platform::Kind::none) continue;
    if (olds[k].links > 1 || platform::same_file(i.stamp, olds[k], false)) return true;
  }
  return false;
}

// Whether the input could have been reached by the change: it may be a
// link, or it opened nothing, or it may be one of the old files.
bool reachable(const Input& i) {
  return i.may_lead_elsewhere || i.stamp.kind != platform::Kind::file || may_be_old(i);
}

// Whether the input opens now as it did when it was noted: the same kind
// of thing, and for a file, the same file. A look that failed both times
// (a link in a loop, say) is no change.
bool opens_as_it_did(const Input& i, const Stamp& now) {
  if (now.kind != i.stamp.kind) return false;
  return now.kind != platform::Kind::file || platform::same_file(now, i.stamp, false);
}

// The first input, in byte order, that no longer opens as it did: opened
// again, as the run opens it, where the change could have reached it, and
// otherwise looked at, so that an input changed by another hand refuses
// the output all the same. at is what the look found.
const Input* input_that_changed(Stamp& at) {
  const Input* first = nullptr;
  for (u16 k = 0; k < input_count; ++k) {
    const Input& i = inputs[k];
    if (i.entry == nullptr || !i.noted) continue;
    const Stamp now = reachable(i) ? platform::stamp(i.entry) : platform::look(i.entry);
    if (opens_as_it_did(i, now) || (first != nullptr && !names::before(i.entry, first->entry))) continue;
    first = &i;
    at = now;
  }
  return first;
}

Finished ended(Outcome outcome, const char* name = nullptr) {
  Finished f;
  f.outcome = outcome;
  f.name = name;
  return f;
}

// What is said of an input that did not open as it did, asked once every
// step is taken back: a look that failed, at the proof or now; an input
// that does not open now, with the name its job reads it by; one that the
// change could reach, which is the same file as the output; and one that
// changed under another hand.
Finished told(const Input& i, const Stamp& at_proof) {
  using platform::Kind;
  if (at_proof.kind == Kind::unknown || i.stamp.kind == Kind::unknown) return ended(Outcome::look_failed, i.entry);
  const Stamp now = platform::stamp(i.entry);
  if (now.kind == Kind::unknown) return ended(Outcome::look_failed, i.entry);
  if (now.kind != Kind::file) return ended(Outcome::input_gone, i.asked);
  if (i.stamp.kind == Kind::file && reachable(i)) return ended(Outcome::same_as, i.entry);
  return ended(Outcome::input_changed, i.entry);
}

// Whether some input may reach its file through the output's name: it
// is a link, whose far end a network file system may show with a time of
// its own, or it is, by its stamp, the file that stands there.
bool any_input_reachable() {
  for (u16 k = 0; k < input_count; ++k) {
    const Input& i = inputs[k];
    if (i.entry != nullptr && i.noted && (i.may_lead_elsewhere || may_be_old(i))) return true;
  }
  return false;
}

// Puts the new file under the output's name; the old ones wait under own
// names. false, with changed set where an input no longer opens as it did,
// when it cannot be done; the caller takes every step back.
bool put_in_place(const char* target, const Input*& changed, Stamp& at) {
  Entry e;
  // Other spellings of the name go aside, so that the name stands once.
  for (u16 k = 0; platform::spelling(making.name, k, e);) {
    if (names::same(e.name, target) || names::same(e.name, making.fresh)) {
      ++k;
      continue;
    }
    if (waiting_count == most_steps || !move_aside(e.name, waiting[waiting_count])) return false;
    ++waiting_count;
  }
  if (!stands(target)) {
    const platform::Renamed r = platform::rename_new(making.fresh, target);
    if (r == platform::Renamed::done) return record(Step::renamed, making.fresh, target);
    if (r == platform::Renamed::failed) return false;
    // Something came under the name since the look: it is replaced in turn.
    if (old_count == most_steps || !platform::may_replace(target, olds[old_count++])) return false;
    note_inputs();
    proving = true;
  }
  // Where an input may reach its file through the name, the old file goes
  // aside before the new one comes in, and the inputs are proven between:
  // through a name that holds nothing an input no longer opens, whatever a
  // network file system remembers of the file that stood there.
  const bool careful = any_input_reachable();
  if (!careful) {
    const platform::Exchanged x = platform::exchange(making.fresh, target);
    if (x == platform::Exchanged::done) {
      if (waiting_count == most_steps) return false;
      copy(waiting[waiting_count++], making.fresh, own_name_capacity);
      return record(Step::exchanged, making.fresh, target);
    }
    // What stood may have gone meanwhile: the rename, which never
    // replaces, finds out.
    if (x == platform::Exchanged::failed)
      return platform::rename_new(making.fresh, target) == platform::Renamed::done &&
             record(Step::renamed, making.fresh, target);
  }
  if (waiting_count == most_steps) return false;
  // Where it cannot be moved, it may have gone meanwhile, as above.
  if (move_aside(target, waiting[waiting_count])) ++waiting_count;
  if (careful && (changed = input_that_changed(at)) != nullptr) return false;
  if (platform::rename_new(making.fresh, target) != platform::Renamed::done) return false;
  return record(Step::renamed, making.fresh, target);
}

// Removes every name of the output's own that stands; false, with left
// naming it, at the first that cannot be removed.
bool remove_leftovers() {
  for (u16 n = 0; n < own_name_count; ++n) {
    Name leftover;
    own_name(making.name, n, leftover);
    Entry e;
    for (u16 k = 0; platform::spelling(leftover, k, e);) {
      if (!platform::remove(e.name)) {
        copy(left, e.name, own_name_capacity);
        return false;
      }
      making.leftovers_removed = true;
    }
  }
  return true;
}

}  // namespace

Handle begin(const char* name, platform::Size size, Handle source, Refusal& refusal) {
  making = Making{};
  copy(making.name, name, name_capacity);
  step_count = 0;
  old_count = 0;
  waiting_count = 0;
  // A folder under the name is never replaced; whether a file may be is
  // asked when the new one is whole.
  Entry e;
  for (u16 k = 0; platform::spelling(name, k, e); ++k)
    if (e.folder) return no_file;
  const char* target = standing(name);
  if (!platform::room_for(target != nullptr ? target : name, size, source)) {
    refusal.disk_full = true;
    return no_file;
  }
  // Where leftovers take every name of the output's own, they go first:
  // each holds an old or a new output, which this run makes again.
  for (int round = 0; round < 2; ++round) {
    while (next_free(making.fresh)) {
      bool exists = false;
      making.file = platform::create_new(making.fresh, making.name, exists);
      if (making.file != no_file) return making.file;
      if (!exists) return no_file;
    }
    if (round == 0 && !remove_leftovers()) return no_file;
    making.next_own = 0;
  }
  return no_file;
}

bool write(Handle file, const u8* bytes, u16 count) {
  if (!platform::write(file, bytes, count)) {
    making.write_failed = true;
    return false;
  }
  making.written += count;
  return true;
}

void abandon(Handle file) {
  platform::close(file);
  platform::remove(making.fresh);
  making.file = no_file;
}

Finished finish(Handle file) {
  platform::Size length = 0;
  const bool whole = !making.write_failed && platform::file_length(file, length) && length == making.written;
  const bool closed = platform::close(file);
  making.file = no_file;
  if (!whole || !closed) {
    platform::remove(making.fresh);
    return ended(Outcome::not_whole);
  }

  // What stands under the name now, asked again; and the inputs, noted
  // before anything changes, where a change could reach one.
  const char* standing_name = standing(making.name);
  char target[name_capacity];
  copy(target, standing_name != nullptr ? standing_name : making.name, name_capacity);
  Entry e;
  for (u16 k = 0; platform::spelling(making.name, k, e); ++k) {
    if (names::same(e.name, making.fresh)) continue;
    if (old_count == most_steps || !platform::may_replace(e.name, olds[old_count++])) {
      platform::remove(making.fresh);
      return ended(Outcome::not_placed);
    }
  }
  // Where nothing stood and no input may be a link, a new name reaches no
  // input, and nothing needs proof.
  proving = old_count != 0 || any_input_may_lead_elsewhere();
  if (proving) note_inputs();
  const Input* changed = nullptr;
  Stamp at;
  if (!put_in_place(target, changed, at)) {
    undo();
    platform::remove(making.fresh);
    return changed != nullptr ? told(*changed, at) : ended(Outcome::not_placed);
  }
  if (proving) changed = input_that_changed(at);
  if (changed != nullptr) {
    undo();
    platform::remove(making.fresh);
    return told(*changed, at);
  }

  // In place: what stood goes for good, then what runs cut short left.
  for (u16 k = 0; k < waiting_count; ++k)
    if (!platform::remove(waiting[k])) return ended(Outcome::old_left, waiting[k]);
  Finished f = ended(Outcome::done);
  if (!remove_leftovers()) {
    f.outcome = Outcome::leftover_left;
    f.name = left;
  }
  f.leftovers_removed = making.leftovers_removed;
  return f;
}

}  // namespace replace
