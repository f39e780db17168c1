// The platform on DOS: handles of int 21h, with no C library below.
//
// The services used, the carry flag as the failure: version (30h), free
// space (36h, asked twice), the handle services 3Ch to 40h, delete (41h),
// moving in a file (42h), attributes (4300h), what a handle is (4400h),
// exit (4Ch), rename (56h), a file's date and time (5700h) and create-new
// (5Bh, on DOS 3 and later). An input that did not open at the look does
// not open later. A report that goes into an input's file or an output's,
// told by its length and date and time, makes nothing.
// A name is renamed aside until it no longer opens, four times at most, for
// the host spellings an emulator may give it. After closing an output, it is
// opened again and its length compared with the bytes written, since an
// emulator may lose buffered writes at the close without a word: whole, the
// moved file is deleted, else the output is and the moved file goes back. A
// standard output that 4400h shows to be a file is followed from where it
// stands: each report write first asks its drive for the clusters it would
// add, and with too few the report stops there. A write of 0 bytes never
// reaches DOS, which would take it as a truncation. DOS matches names
// without regard to case on its own, so there is no directory to list; host
// links are seen by their effect, when an input no longer opens as it did
// once an output's old file is renamed aside.
//
// Nothing under an output's name is opened for writing or deleted: it is
// renamed aside to HIRESGEN.~00, or the next of these names that is free,
// until the name no longer opens, and every input that opened at the look
// must then open with the same stamp, or everything goes back. The new
// file is made only then, and settled at its close: whole, it replaces for
// good what was moved aside; else it goes, and what stood comes back.
#include "common/names.h"
#include "console/console.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace platform {

namespace {

using dos::u32;

constexpr u16 standard_output = 1;
constexpr u16 none = 0xFFFF;  // no output being made
constexpr u8 read_only = 0x01;
constexpr u16 device = 0x80;

// What a name opens to, as told without a stamp of the file system's own:
// its length and the date and time of its last write.
struct DosStamp {
  u32 length;
  u32 when;
};

bool operator==(const DosStamp& a, const DosStamp& b) { return a.length == b.length && a.when == b.when; }

// The look: each input's name, whether it opened to a file, and its stamp.
// A null name ends it.
struct Input {
  const char* name;
  bool opened;
  DosStamp stamp;
};
constexpr u16 most_inputs = 8;
Input noted[most_inputs + 1];

// The most names that one output may move aside before its own no longer
// opens: a host name may have other spellings behind it.
constexpr u8 most_moved = 4;
// An aside name, HIRESGEN.~00 to HIRESGEN.~99 by its number.
char aside[] = "HIRESGEN.~00";
constexpr u16 aside_digits = 10;
// The number of the next aside name to try, and those of each name moved
// for the output being made, in the order moved. The number only grows in
// a run, and a name that exists is passed over, so that no leftover of an
// interrupted run is overwritten.
u8 next_aside;
u8 moved[most_moved];
u8 moved_count;

// The output being made, in capitals, its handle and the bytes written to
// it, so that its close can tell whether it is whole.
char output_name[13];
u16 output = none;
u32 output_written;

u32 input_length;
char shown[13];

// Standard output redirected to a file: its drive as 36h names it (1 for
// A:), or 0 for a device; where the report stands in the file, and whether
// it has stopped for want of room.
u8 report_drive;
u32 report_at;
bool report_stopped;

// Copies a name of up to 12 characters in capitals, as the directory
// spells it.
void capitals(char* to, const char* from) {
  for (u8 n = 0; n < 12 && *from != '\0'; ++n, ++from)
    *to++ = *from >= 'a' && *from <= 'z' ? static_cast<char>(*from - 'a' + 'A') : *from;
  *to = '\0';
}

const char* name_aside(u8 number) {
  aside[aside_digits] = static_cast<char>('0' + number / 10);
  aside[aside_digits + 1] = static_cast<char>('0' + number % 10);
  return aside;
}

u32 clusters(u32 bytes, u32 cluster_bytes) { return (bytes + cluster_bytes - 1) / cluster_bytes; }

// A drive's free clusters, as the smaller of two answers: DOSBox 0.74
// gives its first answer for a floppy image, after a file on another has
// changed, from that other image's table, which may count free clusters
// the drive does not have, and its next from the drive's own.
bool free_space(u8 drive, u16& free_clusters, u32& cluster_bytes) {
  free_clusters = 0xFFFF;
  for (u8 ask = 0; ask < 2; ++ask) {
    u16 now;
    if (!dos::free_space(drive, now, cluster_bytes)) return false;
    if (now < free_clusters) free_clusters = now;
  }
  return true;
}

// Moves to the end of a file: its length, or what DX:AX hold where the
// move failed, as the stamps of the look and of the proof take it alike.
u32 to_end(u16 handle) { return dos::seek(handle, 2).at; }

DosStamp measure(u16 handle) {
  const u32 length = to_end(handle);
  return {length, dos::written_when(handle)};
}

// Opens a name that must reach a file: a device under it, which a read may
// wait on for ever, is closed again and counts as not opening.
bool open_file(const char* name, u8 mode, u16& handle) {
  const dos::Answer opened = dos::open(name, mode);
  if (!opened.ok) return false;
  handle = opened.ax;
  u16 info;
  if (dos::device_info(handle, info) && (info & device) == 0) return true;
  dos::close(handle);
  return false;
}

// The stamp of what a name opens to; false when it does not open to a
// file, or its handle does not close.
bool stamp_of(const char* name, u8 mode, DosStamp& stamp) {
  u16 handle;
  if (!open_file(name, mode, handle)) return false;
  stamp = measure(handle);
  return dos::close(handle);
}

bool same(const char* name, u8 mode, const DosStamp& stamp) {
  DosStamp now;
  return stamp_of(name, mode, now) && now == stamp;
}

// Ends what was moved aside, the last moved first: once the output is
// whole, it is deleted; else it is renamed back under the output's name.
// A rename back that fails, as where another host spelling or a volume
// label that the emulator matches with the name stands there now, is told
// in a line of its own, unless nothing stands under the aside name: the
// old file waits there.
void finish(bool whole) {
  while (moved_count != 0) {
    const char* const name = name_aside(moved[--moved_count]);
    if (whole) {
      dos::remove(name);
      continue;
    }
    const dos::Answer renamed = dos::rename(name, output_name);
    if (!renamed.ok && renamed.ax != dos::file_not_found)
      console::err("The old %s is left as %s: it cannot be renamed back.\n", output_name, name);
  }
}

// What make answers in place of a handle: the name may not be cleared or
// the file not made, or one of these.
constexpr u16 refused = 0xFFFF;
constexpr u16 full = 0xFFFE;     // no room on the drive, even with the old file gone
constexpr u16 changed = 0xFFFD;  // an input no longer opens as at the look

u16 undo(u16 why) {
  finish(false);
  return why;
}

// Renames what stands under the output's name aside; false where it may
// not be.
bool move_aside() {
  if (moved_count >= most_moved) return false;
  for (; next_aside < 100; ++next_aside) {
    const dos::Answer renamed = dos::rename(output_name, name_aside(next_aside));
    if (renamed.ok) {
      moved[moved_count++] = next_aside++;
      return true;
    }
    // 56h answers "access denied" for an aside name that exists as for
    // other reasons: the name is looked at before the next is tried.
    u16 attributes;
    if (renamed.ax != dos::access_denied || !dos::attributes(aside, attributes)) return false;
  }
  return false;
}

// The first input that no longer opens with its stamp of the look; null
// when every one does.
const char* changed_input() {
  for (const Input* input = noted; input->name != nullptr; ++input)
    if (input->opened && !same(input->name, 0, input->stamp)) return input->name;
  return nullptr;
}

// Makes the output under name as a new file of size bytes: its handle, or
// one of the refusals above. A name that is read-only, or does not open
// for reading and writing for a reason other than "not found" (a host file
// that the emulator may not write but would delete), is refused with
// nothing moved. A fresh name is deleted once, since a host link to nothing
// does not open either and a create would follow it. The drive must have
// the clusters of the output and one more for its directory to grow; where
// it has them only with the old file gone, the old file goes first. Then
// 5Bh makes the file, or 3Ch on DOS 2, where the name has just been shown
// free.
u16 make(const char* name, Size size) {
  capitals(output_name, name);
  u16 free_clusters;
  u32 cluster_bytes;
  if (!free_space(0, free_clusters, cluster_bytes)) return undo(full);
  u32 freed = 0;  // the clusters of what is moved aside
  for (;;) {
    u16 attributes;
    if (dos::attributes(output_name, attributes) && (attributes & read_only) != 0) return undo(refused);
    const dos::Answer opened = dos::open(output_name, 2);
    if (!opened.ok) {
      if (opened.ax != dos::file_not_found) return undo(refused);
      break;
    }
    freed += clusters(to_end(opened.ax), cluster_bytes);
    dos::close(opened.ax);
    if (!move_aside()) return undo(refused);
  }
  if (moved_count != 0) {
    if (const char* const input = changed_input()) {
      capitals(shown, input);
      return undo(changed);
    }
  } else {
    dos::remove(output_name);
  }
  const u32 needed = clusters(size, cluster_bytes) + 1;
  if (free_clusters < needed) {
    if (free_clusters + freed < needed) return undo(full);
    finish(true);
  }
  const dos::Answer made = dos::version() >= 3 ? dos::create_new(output_name) : dos::create(output_name);
  if (!made.ok) return undo(refused);
  output = made.ax;
  output_written = 0;
  return made.ax;
}

// Settles the output being made, its handle closed as closed says: an
// emulator may lose its bytes at the close without a word, so it is opened
// again and its length compared with what went in. Whole, it replaces for
// good what was moved aside; else it is removed and what stood under its
// name put back.
bool settle(bool closed) {
  output = none;
  if (closed) {
    const dos::Answer opened = dos::open(output_name, 0);
    if (opened.ok) {
      const bool whole = to_end(opened.ax) == output_written;
      dos::close(opened.ax);
      if (whole) {
        finish(true);
        return true;
      }
    }
  }
  dos::remove(output_name);
  finish(false);
  return false;
}

// Writes count bytes and adds the number written to written: whether all
// of them went.
bool write_counted(u16 handle, const void* bytes, u16 count, u32& written) {
  const dos::Answer wrote = dos::write(handle, bytes, count);
  if (!wrote.ok) return false;
  written += wrote.ax;
  return wrote.ax == count;
}

// Whether the report, at end bytes once this write is done, still fits on
// its drive. A report in a file stops at the first write that would need a
// cluster its drive does not have free (or does not say), as it would end
// on a full disk: a write that needs a cluster on a drive with none free
// is laid by some emulators over cluster 0, the root directory, the FAT or
// the boot sector. The outputs that fill the drive may share it, so each
// write asks again.
bool report_fits(u32 end) {
  u16 free_clusters;
  u32 cluster_bytes;
  if (!free_space(report_drive, free_clusters, cluster_bytes)) return false;
  const u16 more = static_cast<u16>(clusters(end, cluster_bytes) - clusters(report_at, cluster_bytes));
  return free_clusters >= more;
}

}  // namespace

// Whether standard output is a file, its drive, and where the report
// stands in it, since it grows on that drive, which may fill.
void start() {
  u16 info;
  if (!dos::device_info(standard_output, info) || (info & device) != 0) return;
  report_drive = static_cast<u8>((info & 0x3F) + 1);
  report_at = dos::seek(standard_output, 1).at;
}

// The look at the directory: each of the names (at most eight) is noted,
// and whether it opens to a file, with its stamp. Where the report goes
// into a file, it is matched by its stamp with each input, then with each
// output's name, opened for reading and writing, which, unlike an open for
// reading alone, does not wait on a FIFO; the report is left where it
// stands.
Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs, u16 output_count) {
  if (input_count > most_inputs) input_count = most_inputs;
  Listing seen;
  DosStamp report = {};
  if (report_drive != 0) {
    report = measure(standard_output);
    dos::seek(standard_output, 0, report_at);
  }
  for (u16 i = 0; i < input_count; ++i) {
    noted[i].name = inputs[i];
    noted[i].opened = stamp_of(inputs[i], 0, noted[i].stamp);
    if (report_drive != 0 && seen.out_into_input == nullptr && noted[i].opened && noted[i].stamp == report) {
      capitals(shown, inputs[i]);
      seen.out_into_input = shown;
    }
  }
  if (report_drive == 0 || seen.out_into_input != nullptr) return seen;
  for (u16 i = 0; i < output_count; ++i) {
    if (same(outputs[i], 2, report)) {
      capitals(shown, outputs[i]);
      seen.out_into_output = shown;
      break;
    }
  }
  return seen;
}

// An input opened at its start, with its length noted; no_file when it
// does not open to a file, or did not at the look: a name that reached no
// file then may reach an output now. A place that cannot be moved, to the
// end for the length and back, counts as a file that does not open.
Handle open_for_read(const char* name) {
  for (const Input* input = noted; input->name != nullptr; ++input) {
    if (!input->opened && names::same(input->name, name)) return no_file;
  }
  u16 handle;
  if (!open_file(name, 0, handle)) return no_file;
  const dos::Place end = dos::seek(handle, 2);
  if (end.ok) {
    input_length = end.at;
    if (dos::seek(handle, 0).ok) return handle;
  }
  dos::close(handle);
  return no_file;
}

Size length(Handle) { return input_length; }

Handle create_for_write(const char* name, Size size, Refusal& refusal) {
  const u16 made = make(name, size);
  if (made == changed) refusal.same_as = shown;
  refusal.disk_full = made == full;
  return made >= changed ? no_file : made;
}

int read(Handle file, u8* bytes, u16 count) {
  const dos::Answer got = dos::read(static_cast<u16>(file), bytes, count);
  return got.ok ? got.ax : -1;
}

// Counts the bytes that reach the output being made.
bool write(Handle file, const u8* bytes, u16 count) {
  if (count == 0) return true;
  u32 ignored = 0;
  const u16 handle = static_cast<u16>(file);
  return write_counted(handle, bytes, count, handle == output ? output_written : ignored);
}

bool close(Handle file) {
  const u16 handle = static_cast<u16>(file);
  const bool closed = dos::close(handle);
  if (handle != output) return closed;
  return settle(closed);
}

void abandon(Handle file) {
  dos::close(static_cast<u16>(file));
  settle(false);
}

// A short count is a full disk under a redirected stream.
bool write_console(Stream stream, const char* bytes, u16 count) {
  if (count == 0) return true;
  u32 ignored = 0;
  if (stream == Stream::err) return write_counted(2, bytes, count, ignored);
  if (report_drive != 0 && (report_stopped || !report_fits(report_at + count))) {
    report_stopped = true;
    return false;
  }
  return write_counted(standard_output, bytes, count, report_at);
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
