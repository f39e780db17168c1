// The three sets share one byte pool: the EGA patterns that both driver
// sets search for, and every label, are stored once.
#include "patchsets/patchsets.h"

#include "patchsets/driver_rows.h"
#include "patchsets/pool.h"
#include "patchsets/setup_rows.h"

namespace {

constexpr PatchRows tables[] = {rows_of(vga_rows), rows_of(vesa_rows), rows_of(setup_rows)};
constexpr auto pool = make_pool<pool_size(tables)>(tables);

constexpr auto vga_entries = entries_in(pool, vga_rows);
constexpr auto vesa_entries = entries_in(pool, vesa_rows);
constexpr auto setup_entries = entries_in(pool, setup_rows);

}  // namespace

const PatchSet vga_driver_set = patch_set(pool, vga_entries);
const PatchSet vesa_driver_set = patch_set(pool, vesa_entries);
const PatchSet setup_set = patch_set(pool, setup_entries);
