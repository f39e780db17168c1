// The rows of the patch tables, gathered while compiling into one byte pool
// that holds each label and byte string once, and into entries that name
// them by offsets into it: 16 bits for a byte string, 8 for a label, as the
// labels come first. Whatever does not fit stops the build.
#pragma once

#include "common/text.h"
#include "patchsets/bytes.h"

// The rows of one table.
struct PatchRows {
  const PatchRow* rows;
  u16 count;
};

template <u16 N>
constexpr PatchRows rows_of(const PatchRow (&rows)[N]) {
  return PatchRows{rows, N};
}

namespace pool_detail {
// Not constexpr: reaching it during constant evaluation stops the build.
void tables_do_not_fit();

constexpr u16 scratch_size = 2048;
constexpr u16 max_pieces = 3 * 64;

// One string the pool stores: a label with its terminating zero, or the
// bytes of a pattern or replacement.
struct Piece {
  const char* chars;
  const u8* bytes;
  u16 n;
  constexpr u8 at(u16 i) const { return chars != nullptr ? static_cast<u8>(chars[i]) : bytes[i]; }
};

constexpr Piece label_piece(const char* label) {
  return Piece{label, nullptr, static_cast<u16>(length_of(label) + 1)};
}

constexpr Piece bytes_piece(const u8* bytes, u16 n) { return Piece{nullptr, bytes, n}; }

// Where the piece first stands within pool[0, used), or used if nowhere.
constexpr u16 find(const u8* pool, u16 used, const Piece& piece) {
  for (u16 at = 0; at + piece.n <= used; ++at) {
    u16 i = 0;
    while (i < piece.n && pool[at + i] == piece.at(i)) ++i;
    if (i == piece.n) return at;
  }
  return used;
}

// The order pieces are stored in: labels, then byte strings, each kind
// longest first.
constexpr bool before(const Piece& a, const Piece& b) {
  const bool a_label = a.chars != nullptr, b_label = b.chars != nullptr;
  return a_label != b_label ? a_label : a.n > b.n;
}

// Stores every piece of the tables in that order, unless it already stands
// inside what is stored, so that a string inside a longer one costs nothing.
// Returns the bytes used.
constexpr u16 gather(const PatchRows* tables, u16 table_count, u8* pool, u16 capacity) {
  Piece pieces[max_pieces] = {};
  bool stored[max_pieces] = {};
  u16 count = 0;
  for (u16 t = 0; t < table_count; ++t)
    for (u16 r = 0; r < tables[t].count; ++r) {
      if (count + 3 > max_pieces) tables_do_not_fit();
      const PatchRow& row = tables[t].rows[r];
      pieces[count++] = label_piece(row.label);
      pieces[count++] = bytes_piece(row.pattern, row.n);
      pieces[count++] = bytes_piece(row.replacement, row.n);
    }
  u16 used = 0;
  for (u16 k = 0; k < count; ++k) {
    u16 next = 0;
    while (stored[next]) ++next;
    for (u16 i = next + 1; i < count; ++i)
      if (!stored[i] && before(pieces[i], pieces[next])) next = i;
    stored[next] = true;
    const Piece& piece = pieces[next];
    if (find(pool, used, piece) != used || piece.n == 0) continue;
    if (used + piece.n > capacity) tables_do_not_fit();
    for (u16 i = 0; i < piece.n; ++i) pool[used++] = piece.at(i);
  }
  return used;
}

template <u16 Size>
constexpr u16 offset_in(const Bytes<Size>& pool, const Piece& piece) {
  const u16 at = find(pool.at, Size, piece);
  if (at == Size && piece.n != 0) tables_do_not_fit();
  return at;
}
}  // namespace pool_detail

// The bytes the tables need, each string stored once.
template <unsigned L>
constexpr u16 pool_size(const PatchRows (&tables)[L]) {
  u8 scratch[pool_detail::scratch_size] = {};
  return pool_detail::gather(tables, L, scratch, sizeof scratch);
}

template <u16 Size, unsigned L>
constexpr Bytes<Size> make_pool(const PatchRows (&tables)[L]) {
  Bytes<Size> pool{};
  if (pool_detail::gather(tables, L, pool.at, Size) != Size) pool_detail::tables_do_not_fit();
  return pool;
}

template <u16 N>
struct PatchEntries {
  PatchEntry at[N];
};

// A table's entries, each naming its strings by where they stand in pool.
template <u16 Size, u16 N>
constexpr PatchEntries<N> entries_in(const Bytes<Size>& pool, const PatchRow (&rows)[N]) {
  PatchEntries<N> out{};
  for (u16 i = 0; i < N; ++i) {
    const PatchRow& row = rows[i];
    const u16 label_at = pool_detail::offset_in(pool, pool_detail::label_piece(row.label));
    if (label_at > 0xFF || row.n > 0xFF) pool_detail::tables_do_not_fit();
    out.at[i] = PatchEntry{pool_detail::offset_in(pool, pool_detail::bytes_piece(row.pattern, row.n)),
                           pool_detail::offset_in(pool, pool_detail::bytes_piece(row.replacement, row.n)),
                           static_cast<u8>(label_at), static_cast<u8>(row.n)};
  }
  return out;
}

template <u16 Size, u16 N>
constexpr PatchSet patch_set(const Bytes<Size>& pool, const PatchEntries<N>& entries) {
  return PatchSet{pool.at, entries.at, N};
}
