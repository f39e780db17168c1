#!/usr/bin/env python3
# Small changes (mutants) to every folder of the tree but tests/, each built
# and run in a scratch copy against the tests of its folder, to find what the
# tests do not notice. The tree itself is never changed.
#
#   bench/mutants.py [--scratch DIR] [--only ID,ID...] [--file PART]
#                    [--workers N] [--jobs N] [--timeout S] [--resume] [--check]
#
# Each of N workers (default 5) has its own copy of the tree and its own
# build, DIR/wK/src and DIR/wK/build, synced from this tree on every start
# and kept between runs, so a second run rebuilds little; each builds and
# tests with --jobs cores (default 3), about 15 in all. A mutant is noticed
# when a test of its folder's set fails, survived when all pass, or did not
# build. A test that runs out of time (--timeout, for a test with no limit
# of its own), or a set's run past its WALL, counts as noticed only once
# the same tests pass on the unchanged copy. Each outcome is added to
# DIR/progress.tsv as it comes; --resume keeps those and runs the rest.
# A row may carry a fifth field, the
# reason it is equivalent (no behaviour can change): it is run all the same,
# but left out of the score. --check only proves every row's text occurs
# once. The table goes to DIR/results.tsv, the counts by folder to standard
# output.
import argparse
import os
import queue
import re
import signal
import shutil
import subprocess
import sys
import threading
import time
from collections import Counter, defaultdict

# The tests of each set, as ctest -R patterns.
POSIX_TESTS = "LinksTest|MountsTest|ProgramTest|FaultTest|Cases|RunTest|ConvertTest|Names|Messages|PatchSetTest"
SETS = {
    # The POSIX platform: the program's and the links' tests, and every case table.
    "posix": POSIX_TESTS,
    # The core, built into all three programs: the POSIX set, the unit tests,
    # and the DOS and web programs' quickest tests.
    "core": POSIX_TESTS + "|DriverSetsTest|SetupSetTest|PoolTest|BuildTest|DosTest|emulated_dos|web_module",
    # The DOS program: DOSBox, DOSBox-X, the emulated DOS, its memory primitives, its kit.
    "dos": "^(DosTest|Cases/Dos|Names/Dos|Cases/Emulator|emulated_dos|dos_memory|dos_kit|freedos_package|emulator_runner)",
    # The web module and page: node, and the page in Chromium.
    "web": "^(web_module|web_page_chromium)",
    # Names, which the POSIX and web platforms both match by.
    "names": POSIX_TESTS + "|NamesTest|^web_module|^web_page_chromium",
    # The build scripts: every test but the two slower browsers.
    "all": ".",
}
EXCLUDE = "web_page_firefox|web_page_webkit"
# The most seconds a set's whole run may take, several times what the
# unchanged tree takes; a run past it is ended, and counts as a timeout.
WALL = {"posix": 300, "core": 300, "dos": 300, "web": 150, "names": 300, "all": 600}


def test_set(path):
    """The set of tests that a change to path must be noticed by."""
    if path == "common/names.h":
        return "names"
    for prefix, name in (("platform/posix/", "posix"), ("platform/dos/", "dos"), ("platform/web/", "web"),
                         ("web/", "web"), ("common/", "core"), ("console/", "core"), ("patch/", "core"),
                         ("patchsets/", "core"), ("run/", "core"), ("harness/", "core")):
        if path.startswith(prefix) and not path.endswith(".cmake"):
            return name
    return "all"


# (id, file, text as it stands, text it becomes[, why it is equivalent]).
# The text must occur once.
MUTANTS = [
    # platform/posix/posix.cc
    ("p01", "platform/posix/posix.cc", "if (put < 0 && errno == EINTR) continue;", ""),
    ("p02", "platform/posix/posix.cc", "if (put <= 0) return false;", "if (put < 0) return false;"),
    ("p03", "platform/posix/posix.cc", "    bytes += put;\n", "\n"),
    ("p04", "platform/posix/posix.cc", "regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);", "regular = fstat(fd, &st) == 0;"),
    ("p05", "platform/posix/posix.cc", "fd <= STDERR_FILENO; ++fd", "fd < STDERR_FILENO; ++fd"),
    ("p06", "platform/posix/posix.cc", "if (fd == STDOUT_FILENO) out_closed = true;", ""),
    ("p07", "platform/posix/posix.cc", "fd == STDIN_FILENO ? O_RDONLY : O_WRONLY", "O_RDONLY",
     "equivalent: nothing is written to a standard output closed at the start, and a write to a standard error that fails is lost, uncounted, as one to /dev/null is"),
    ("p08", "platform/posix/posix.cc", "  signal(SIGPIPE, SIG_IGN);\n", "\n"),
    ("p09", "platform/posix/posix.cc", "for (u16 i = 0; i < output_count && count < most_names; ++i) names[count++] = outputs[i];", ""),
    ("p10", "platform/posix/posix.cc", "for (u16 i = 0; i < input_count && count < most_names; ++i) names[count++] = inputs[i];", ""),
    ("p11", "platform/posix/posix.cc", "if (err_regular) seen.err_into_input", "seen.err_into_input"),
    ("p12", "platform/posix/posix.cc", "if (out_regular && seen.out_into_input == nullptr)", "if (out_regular)",
     "equivalent: where standard output goes into an input, the run names that input and never reads the output's match"),
    ("p13", "platform/posix/posix.cc", "const char* path = e != nullptr ? e->name : name;", "const char* path = name;"),
    ("p14", "platform/posix/posix.cc", "::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);", "::open(path, O_RDONLY | O_CLOEXEC);"),
    ("p15", "platform/posix/posix.cc", "if (e != nullptr && e->type == DT_REG) return fd;", "if (e != nullptr && e->type != DT_DIR) return fd;"),
    ("p16", "platform/posix/posix.cc", "fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl", "fstat(fd, &st) != 0 || fcntl"),
    ("p17", "platform/posix/posix.cc", " || fcntl(fd, F_SETFL, 0) != 0) {", ") {",
     "equivalent: O_NONBLOCK means nothing to reads of a plain file, and only plain files pass the check"),
    ("p18", "platform/posix/posix.cc", "  if (e.type == DT_DIR) return false;\n", "\n"),
    ("p19", "platform/posix/posix.cc", "if (!posix::look_again(e)) return false;", "if (!posix::look_again(e)) return true;"),
    ("p20", "platform/posix/posix.cc", "if (e.gone) return true;", "if (e.gone) return false;"),
    ("p21", "platform/posix/posix.cc", "if (S_ISDIR(e.st.st_mode)) return false;", ""),
    ("p22", "platform/posix/posix.cc", "faccessat(AT_FDCWD, e.name, W_OK, 0)", "faccessat(AT_FDCWD, e.name, R_OK, 0)"),
    ("p23", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ELOOP || errno == ENOTDIR;"),
    ("p24", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ENOENT || errno == ENOTDIR;"),
    ("p25", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ENOENT || errno == ELOOP;"),
    ("p26", "platform/posix/posix.cc", "return e.gone || posix::move_aside(e.name) != posix::Move::failed;", "return posix::move_aside(e.name) != posix::Move::failed;"),
    ("p27", "platform/posix/posix.cc", "return e.gone || posix::move_aside(e.name) != posix::Move::failed;", "return e.gone || posix::move_aside(e.name) == posix::Move::moved;"),
    ("p28", "platform/posix/posix.cc", "return may_go(fresh, nullptr) && move(fresh, nullptr);", "return move(fresh, nullptr);"),
    ("p29", "platform/posix/posix.cc", "fresh.type = DT_UNKNOWN;", "fresh.type = DT_DIR;"),
    ("p30", "platform/posix/posix.cc", "  posix::put_back();\n  refusal.same_as", "  refusal.same_as"),
    ("p31", "platform/posix/posix.cc", "refusal.same_as = same_as;", "refusal.same_as = nullptr;"),
    ("p32", "platform/posix/posix.cc", "if (!posix::each_spelling(name, may_go, nullptr)) return no_file;", "posix::each_spelling(name, may_go, nullptr);"),
    ("p33", "platform/posix/posix.cc", "if (posix::find(name) != nullptr) posix::ask_every_input();", ""),
    ("p34", "platform/posix/posix.cc", "if (!posix::each_spelling(name, move, nullptr)) return refuse(refusal, nullptr);", "if (!posix::each_spelling(name, move, nullptr)) return no_file;"),
    ("p35", "platform/posix/posix.cc", "if (posix::anything_aside()) {", "if (!posix::anything_aside()) {"),
    ("p36", "platform/posix/posix.cc", "if (posix::anything_aside()) {", "if (true) {"),
    ("p37", "platform/posix/posix.cc", "O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;", "O_WRONLY | O_CREAT | O_CLOEXEC;"),
    ("p38", "platform/posix/posix.cc", "int fd = ::open(path, new_file, 0666);", "int fd = ::open(path, new_file, 0644);"),
    ("p39", "platform/posix/posix.cc", "const bool newcomer = fd < 0 && errno == EEXIST;", "const bool newcomer = fd < 0;"),
    ("p40", "platform/posix/posix.cc", "    posix::ask_every_input();\n    if (move_newcomer", "    if (move_newcomer"),
    ("p41", "platform/posix/posix.cc", "if (move_newcomer(path)) fd = ::open(path, new_file, 0666);", "move_newcomer(path);"),
    ("p42", "platform/posix/posix.cc", "if (posix::any_input_may_be_a_link() || newcomer) {", "if (posix::any_input_may_be_a_link()) {"),
    ("p43", "platform/posix/posix.cc", "if (posix::any_input_may_be_a_link() || newcomer) {", "if (newcomer) {"),
    ("p44", "platform/posix/posix.cc", "      ::close(fd);\n      unlink(path);\n", "      ::close(fd);\n"),
    ("p45", "platform/posix/posix.cc", "  output_failed = false;\n  return fd;", "  return fd;",
     "equivalent: a failed write ends the run, so no later output is made to see the flag"),
    ("p46", "platform/posix/posix.cc", "  posix::drop_aside();\n  posix::each_spelling", "  posix::each_spelling"),
    ("p47", "platform/posix/posix.cc", "  posix::each_spelling(output_path, take_from_listing, nullptr);\n", ""),
    ("p48", "platform/posix/posix.cc", "  posix::add_entry(output_path);\n", "",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made: the nine output names differ from each other and from the inputs' in any letter case"),
    ("p49", "platform/posix/posix.cc", "  unlink(output_path);\n  posix::put_back();", "  posix::put_back();"),
    ("p50", "platform/posix/posix.cc", "  unlink(output_path);\n  posix::put_back();", "  unlink(output_path);"),
    ("p51", "platform/posix/posix.cc", "if (got >= 0) return static_cast<int>(got);", "if (got > 0) return static_cast<int>(got);"),
    ("p52", "platform/posix/posix.cc", "if (file == output) output_failed = true;", "",
     "equivalent: every caller abandons an output whose write failed, so its close never reads the flag"),
    ("p53", "platform/posix/posix.cc", "if (closed && !output_failed) {", "if (!output_failed) {"),
    ("p54", "platform/posix/posix.cc", "if (closed && !output_failed) {", "if (closed) {",
     "equivalent: every caller abandons an output whose write failed, so its close never reads the flag"),
    ("p55", "platform/posix/posix.cc", "  output = no_file;\n  if (closed", "  if (closed"),
    ("p56", "platform/posix/posix.cc", "  output = no_file;\n  drop_output();", "  drop_output();",
     "equivalent: after an abandon the run ends; the one later close is of an input, open beside the output under another descriptor"),
    ("p57", "platform/posix/posix.cc", "  output = no_file;\n  drop_output();\n}", "  output = no_file;\n}"),
    ("p58", "platform/posix/posix.cc", "return !out_closed && write_all(STDOUT_FILENO", "return write_all(STDOUT_FILENO"),
    ("p59", "platform/posix/posix.cc", "return write_all(STDERR_FILENO, bytes, count);", "return write_all(STDOUT_FILENO, bytes, count);"),
    ("p60", "platform/posix/posix.cc", "if (file != output) return closed;", "if (file == output) return closed;"),
    ("p61", "platform/posix/posix.cc", "if (!posix::each_spelling(name, move, nullptr)) return refuse(refusal, nullptr);", "posix::each_spelling(name, move, nullptr);"),
    ("p62", "platform/posix/posix.cc", "if (changed != nullptr) return refuse(refusal, changed);", ""),
    ("p63", "platform/posix/posix.cc", "  output_path = path;\n", "  output_path = name;\n"),
    # platform/posix/aside.cc
    ("a01", "platform/posix/aside.cc", "constexpr unsigned most_moved = 16;", "constexpr unsigned most_moved = 1;"),
    ("a02", "platform/posix/aside.cc", "constexpr unsigned no_replace = 1;", "constexpr unsigned no_replace = 0;"),
    ("a03", "platform/posix/aside.cc", "if (errno != EINVAL && errno != ENOSYS) return -1;", "if (errno != ENOSYS) return -1;"),
    ("a04", "platform/posix/aside.cc", "if (errno != EINVAL && errno != ENOSYS) return -1;", "if (errno != EINVAL) return -1;"),
    ("a05", "platform/posix/aside.cc", "  if (lstat(to, &st) == 0) {\n    errno = EEXIST;\n    return -1;\n  }\n", ""),
    ("a06", "platform/posix/aside.cc", "  if (errno != ENOENT) return -1;\n  return rename", "  return rename"),
    ("a07", "platform/posix/aside.cc", "return rename(from, to);", "return 0;"),
    ("a08", "platform/posix/aside.cc", "'0' + number / 10", "'0' + number % 10"),
    ("a09", "platform/posix/aside.cc", "memcpy(m.from, name, length + 1);", "memcpy(m.from, name, length);"),
    ("a10", "platform/posix/aside.h", "constexpr unsigned most_asides = 100;", "constexpr unsigned most_asides = 3;"),
    ("a11", "platform/posix/aside.cc", "    if (find(m.to) != nullptr) continue;\n", ""),
    ("a12", "platform/posix/aside.cc", "      ++next_aside;\n      ++moved_count;", "      ++moved_count;"),
    ("a13", "platform/posix/aside.cc", "      ++next_aside;\n      ++moved_count;", "      ++next_aside;"),
    ("a14", "platform/posix/aside.cc", "if (errno != EEXIST) return Move::failed;", "if (errno == EEXIST) return Move::failed;"),
    ("a15", "platform/posix/aside.cc", "bool anything_aside() { return moved_count != 0; }", "bool anything_aside() { return moved_count == 0; }"),
    ("a16", "platform/posix/aside.cc", "const Moved& m = moved[--moved_count];", "const Moved& m = moved[moved_count - 1]; moved_count = 0;"),
    ("a17", "platform/posix/aside.cc", "    rename_new(m.to, m.from);\n", "    rename(m.to, m.from);\n"),
    ("a18", "platform/posix/aside.cc", "  moved_count = 0;\n}\n\n}  // namespace posix", "}\n\n}  // namespace posix"),
    ("a19", "platform/posix/aside.cc", "for (unsigned k = 0; k < moved_count; ++k)", "for (unsigned k = 0; k + 1 < moved_count; ++k)"),
    ("a20", "platform/posix/aside.cc", "if (moved_count == most_moved || length > NAME_MAX) return Move::failed;", "if (length > NAME_MAX) return Move::failed;"),
    ("a21", "platform/posix/aside.cc", "memcpy(name, \"HIRESGEN.~00\", 13);", "memcpy(name, \"HIRESGEN.~00\", 12);",
     "equivalent: the aside name's buffer is static, and its 13th byte, written by nothing else, stays 0"),
    ("a22", "platform/posix/aside.cc", "    if (rename_new(name, m.to) == 0) {", "    if (rename(name, m.to) == 0) {"),
    # platform/posix/directory.cc
    ("d01", "platform/posix/directory.cc", "if (strcmp(e->name, name) == 0) return e;", "if (strcasecmp(e->name, name) == 0) return e;"),
    ("d02", "platform/posix/directory.cc", "  if (dir == nullptr) return false;\n  bool complete", "  if (dir == nullptr) return true;\n  bool complete"),
    ("d03", "platform/posix/directory.cc", "complete = errno == 0;", "complete = true;"),
    ("d04", "platform/posix/directory.cc", "if (strcmp(d->d_name, \".\") == 0 || strcmp(d->d_name, \"..\") == 0) continue;", "",
     "equivalent: no name the run asks for is . or .."),
    ("d05", "platform/posix/directory.cc", "if (S_ISREG(mode)) return DT_REG;", "if (S_ISREG(mode)) return DT_UNKNOWN;"),
    ("d06", "platform/posix/directory.cc", "if (S_ISDIR(mode)) return DT_DIR;", "",
     "equivalent: a directory typed unknown is refused by its lstat, as its type refused it, and no input opens to it"),
    ("d07", "platform/posix/directory.cc", "if (S_ISLNK(mode)) return DT_LNK;", "if (S_ISLNK(mode)) return DT_REG;"),
    ("d08", "platform/posix/directory.cc", "  if (find_exact(name) != nullptr) return;\n  struct stat st;", "  struct stat st;"),
    ("d09", "platform/posix/directory.cc", "if (errno != ENOENT) add(name, DT_UNKNOWN);", ""),
    ("d10", "platform/posix/directory.cc", "  e->st = st;\n  e->looked = true;\n", "  e->st = st;\n"),
    ("d11", "platform/posix/directory.cc", "if (read_directory()) return;", "read_directory();"),
    ("d12", "platform/posix/directory.cc", "if (!e->removed && names::better", "if (names::better",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made, and only those entries are removed"),
    ("d13", "platform/posix/directory.cc", "best != nullptr ? best->name : nullptr", "nullptr"),
    ("d14", "platform/posix/directory.cc", "return e != nullptr ? e->name : name;", "return name;"),
    ("d15", "platform/posix/directory.cc", "if (!e->removed && names::same_ignoring_case(e->name, name) && !visit(*e, context)) return false;", "if (!e->removed && names::same_ignoring_case(e->name, name)) visit(*e, context);"),
    ("d16", "platform/posix/directory.cc", "  if (e.looked) return true;\n", "",
     "equivalent: look_again asks every entry the run may move afresh, so the cache serves only the start's one look for the streams"),
    ("d17", "platform/posix/directory.cc", "    if (errno != ENOENT) return false;\n    e.gone = true;", "    e.gone = true;"),
    ("d18", "platform/posix/directory.cc", "  e->removed = false;\n  e->type = DT_REG;", "  e->type = DT_REG;",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made"),
    ("d19", "platform/posix/directory.cc", "if (e != nullptr) e->removed = true;", ""),
    ("d20", "platform/posix/directory.cc", "if (!e->removed && names::same_ignoring_case(e->name, name) && !visit", "if (names::same_ignoring_case(e->name, name) && !visit",
     "equivalent: only the spellings of an output already made are removed, and no later step asks for them"),
    ("d21", "platform/posix/directory.cc", "  e->looked = false;\n  e->gone = false;\n}", "  e->gone = false;\n}",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made"),
    ("d22", "platform/posix/directory.cc", "    if (add(d->d_name, d->d_type) == nullptr) {", "    if (add(d->d_name, DT_UNKNOWN) == nullptr) {"),
    ("d23", "platform/posix/directory.cc", "    if (add(d->d_name, d->d_type) == nullptr) {", "    if (add(d->d_name, d->d_type == DT_UNKNOWN ? DT_REG : d->d_type) == nullptr) {"),
    # platform/posix/input_files.cc
    ("i01", "platform/posix/input_files.cc", "stat(i.entry, &i.file) == 0 && S_ISREG(i.file.st_mode);", "stat(i.entry, &i.file) == 0;"),
    ("i02", "platform/posix/input_files.cc", "if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;", "if (a.st_ino == b.st_ino) return true;"),
    ("i03", "platform/posix/input_files.cc", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;", "return false;"),
    ("i04", "platform/posix/input_files.cc", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec;"),
    ("i05", "platform/posix/input_files.cc", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;", "return a.st_size == b.st_size;"),
    ("i06", "platform/posix/input_files.cc", "if (a.st_dev == b.st_dev || a.st_size == 0)", "if (a.st_dev == b.st_dev)"),
    ("i07", "platform/posix/input_files.cc", "const bool coarse = a.st_mtim.tv_nsec == 0 || b.st_mtim.tv_nsec == 0;", "const bool coarse = a.st_mtim.tv_nsec == 0 && b.st_mtim.tv_nsec == 0;"),
    ("i08", "platform/posix/input_files.cc", "const bool coarse = a.st_mtim.tv_nsec == 0 || b.st_mtim.tv_nsec == 0;", "const bool coarse = true;"),
    ("i09", "platform/posix/input_files.cc", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&\n", "return a.st_mtim.tv_sec == b.st_mtim.tv_sec &&\n"),
    ("i10", "platform/posix/input_files.cc", "if (!i.may_be_link) return stat(i.entry, &now) == 0 && S_ISREG(now.st_mode);", ""),
    ("i11", "platform/posix/input_files.cc", "  const int fd = open(i.entry, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);\n  if (fd < 0) return false;\n  const bool file = fstat(fd, &now) == 0 && S_ISREG(now.st_mode);\n  close(fd);\n  return file;", "  return stat(i.entry, &now) == 0 && S_ISREG(now.st_mode);"),
    ("i12", "platform/posix/input_files.cc", "const bool file = fstat(fd, &now) == 0 && S_ISREG(now.st_mode);", "const bool file = fstat(fd, &now) == 0;"),
    ("i13", "platform/posix/input_files.cc", "if (first == nullptr || names::before(name, first)) first = name;", "if (first == nullptr || names::before(first, name)) first = name;"),
    ("i14", "platform/posix/input_files.cc", "if (first == nullptr || names::before(name, first)) first = name;", "if (first == nullptr) first = name;"),
    ("i15", "platform/posix/input_files.cc", "(e->type == DT_LNK || e->type == DT_UNKNOWN);", "e->type == DT_LNK;"),
    ("i16", "platform/posix/input_files.cc", "(e->type == DT_LNK || e->type == DT_UNKNOWN);", "e->type == DT_UNKNOWN;"),
    ("i17", "platform/posix/input_files.cc", "if (e == nullptr || i.may_be_link || e->type != DT_REG) ask(i);", "if (i.may_be_link) ask(i);"),
    ("i18", "platform/posix/input_files.cc", "if (e == nullptr || i.may_be_link || e->type != DT_REG) ask(i);", "ask(i);"),
    ("i19", "platform/posix/input_files.cc", "    if (inputs[k].may_be_link) return true;\n  return false;", "    if (inputs[k].may_be_link) return false;\n  return false;"),
    ("i20", "platform/posix/input_files.cc", "    if (i.entry == nullptr) continue;\n", "",
     "equivalent: a look at a null name fails (EFAULT), as the missing name's did at the look"),
    ("i21", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens && !same_file(now, i.file))"),
    ("i22", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens != i.opens)"),
    ("i23", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens != i.opens || (i.opens && !same_file(now, i.file)))",
     "equivalent: where opens and i.opens differ the first test is already true"),
    ("i24", "platform/posix/input_files.cc", "if (inputs[k].opens && same_file_elsewhere(st, inputs[k].file))", "if (same_file_elsewhere(st, inputs[k].file))"),
    ("i25", "platform/posix/input_files.cc", "if (!look(e) || e.gone || !S_ISREG(e.st.st_mode) || !same_file_elsewhere", "if (!look(e) || e.gone || !same_file_elsewhere"),
    ("i26", "platform/posix/input_files.cc", "for (unsigned k = 0; k < count; ++k) each_spelling(outputs[k], is_the_stream, &w);", "for (unsigned k = 0; k + 1 < count; ++k) each_spelling(outputs[k], is_the_stream, &w);"),
    ("i27", "platform/posix/input_files.cc", "    if (!inputs[k].asked) ask(inputs[k]);\n", "    ask(inputs[k]);\n"),
    ("i28", "platform/posix/input_files.cc", "const char* input_that_changed() {\n  ask_every_input();\n", "const char* input_that_changed() {\n"),
    ("i29", "platform/posix/input_files.cc", "const char* input_whose_file_is(const struct stat& st) {\n  ask_every_input();\n", "const char* input_whose_file_is(const struct stat& st) {\n"),
    ("i30", "platform/posix/input_files.cc", "constexpr unsigned most_inputs = 8;", "constexpr unsigned most_inputs = 4;"),
    ("i31", "platform/posix/input_files.cc", "  keep_first(w.found, e.name);\n  return true;", "  keep_first(w.found, e.name);\n  return false;"),
    ("i32", "platform/posix/input_files.cc", "i.entry = e != nullptr ? e->name : nullptr;", "i.entry = names[k];"),
    # common/names.h
    ("n01", "common/names.h", "c >= 'A' && c <= 'Z'", "c >= 'A' && c < 'Z'"),
    ("n02", "common/names.h", "c >= 'A' && c <= 'Z'", "c > 'A' && c <= 'Z'"),
    ("n03", "common/names.h", "    if (*a == '\\0') return true;\n  return false;", "    if (*a == '\\0') return true;\n  return *a == '\\0' || *b == '\\0';"),
    ("n04", "common/names.h", "return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);", "return *a < *b;"),
    ("n05", "common/names.h", "return static_cast<unsigned char>(*a) < static_cast<unsigned char>(*b);", "return static_cast<unsigned char>(*a) <= static_cast<unsigned char>(*b);"),
    ("n06", "common/names.h", "  if (same(best, wanted)) return false;\n", ""),
    ("n07", "common/names.h", "return same(candidate, wanted) || before(candidate, best);", "return before(candidate, best);"),
    ("n08", "common/names.h", "return same(candidate, wanted) || before(candidate, best);", "return same(candidate, wanted) || before(best, candidate);"),
    ("n09", "common/names.h", "inline bool same(const char* a, const char* b) { return !before(a, b) && !before(b, a); }", "inline bool same(const char* a, const char* b) { return !before(a, b); }"),
    ("n10", "common/names.h", "  if (best == nullptr) return true;\n", ""),
    # run/
    ("r01", "run/run_all.cc", "if (err == nullptr && seen.out_into_input != nullptr)", "if (seen.out_into_input != nullptr)"),
    ("r02", "run/run_all.cc", "  if (out == nullptr && seen.err_or != nullptr)", "  if (err != nullptr && seen.err_or != nullptr)"),
    ("r03", "run/run_all.cc", "    if (convert_image(*job) != status::ok) return status::failed;", "    convert_image(*job);"),
    ("r04", "run/run_all.cc", "return k < usage_word_count ? Asked::usage : Asked::version;", "return k <= usage_word_count ? Asked::usage : Asked::version;"),
    ("r05", "run/run_all.cc", "const char* const out = seen.out_into_input != nullptr ? seen.out_into_input : seen.out_into_output;", "const char* const out = seen.out_into_input;"),
    ("r06", "run/copy_file.cc", "read_failed = got < 0;", "read_failed = got <= 0;"),
    ("r07", "run/copy_file.cc", "  } else if (!platform::close(to)) {", "  } else {\n    platform::close(to);\n  }\n  if (false) {"),
    ("r08", "run/copy_file.cc", "    platform::abandon(to);", "    platform::close(to);"),
    ("r09", "run/jobs.cc", "{ega_drv.name, ega_exe.name, setup.name, grb, lgo};", "{ega_drv.name, ega_drv.name, setup.name, grb, lgo};"),
    ("r10", "run/jobs.cc", "\"vgahires.grb\", \"vgahires.lgo\", \"vesa800.grb\", \"vesa800.lgo\",\n};", "\"vgahires.grb\", \"vgahires.lgo\", \"vesa800.grb\", \"vgahires.grb\",\n};"),
    ("r11", "run/jobs.cc", "\"VGAHIRES.DRV\", \"VGAHIRES.EXE\", \"VESA800.DRV\",  \"VESA800.EXE\"", "\"VGAHIRES.DRV\", \"VGAHIRES.DRV\", \"VESA800.DRV\",  \"VESA800.EXE\""),
    ("r12", "run/jobs.cc", "{ega_drv.name, ega_exe.name, setup.name, grb, lgo};", "{ega_drv.name, ega_exe.name, setup.name, grb, grb};"),
    # patch/
    ("c01", "patch/convert.cc", "if (total < image_capacity || replace::read_whole(input, total)) return Load::done;", "if (total <= image_capacity || replace::read_whole(input, total)) return Load::done;"),
    ("c02", "patch/convert.cc", "  if (more < 0) return Load::read_error;\n", ""),
    ("c03", "patch/convert.cc", "if (!written) platform::abandon(output);", ""),
    ("c04", "patch/convert.cc", "const char* extension = source->name + length_of(source->name) - 3;", "const char* extension = source->name + length_of(source->name) - 2;"),
    ("c05", "patch/output.cc", "} else if (refusal.disk_full) {", "} else if (false) {"),
    ("c06", "patch/output.cc", "console::err(\"%s is the same file as %s.\\n\", output.shown, refusal.same_as);", "console::err(\"%s is the same file as %s.\\n\", output.name, refusal.same_as);"),
    ("c07", "patch/patcher.cc", "if (n == 0 || image.length < n) return found;", "if (n == 0 || image.length <= n) return found;"),
    ("c08", "patch/patcher.cc", "for (u16 i = 0; i < set.count; ++i) found |= apply_patch", "for (u16 i = 0; i < set.count; ++i) found = apply_patch"),
    ("c09", "patch/convert.cc", "if (!written || !platform::close(output)) {", "if (!written) {"),
    # console/
    ("k01", "console/console.cc", "!platform::write_console(stream, text, used) && stream == platform::Stream::out)", "!platform::write_console(stream, text, used))"),
    ("k02", "console/console.cc", "if (used == sizeof text) flush();", "if (used + 1 == sizeof text) flush();",
     "equivalent: every message the programs say is shorter than 159 bytes, so each goes out in one piece either way"),
    ("k03", "console/console.cc", "p[1] == 's' && strings_used < 2", "p[1] == 's' && strings_used < 1"),
    ("k04", "console/console.cc", "digit < 10 ? '0' + digit", "digit <= 10 ? '0' + digit"),
    ("k05", "console/console.cc", "void reset() { lost = false; }", "void reset() {}",
     "equivalent: no program calls reset: only the unit tests do, between their cases"),
    # --- The campaign's rows: every folder but tests/, the newest code most.
    # platform/posix/aside.cc
    ("as01", "platform/posix/aside.cc", "AT_FDCWD, to, no_replace) == 0) return 0;", "AT_FDCWD, to, no_replace) == 0) return -1;"),
    ("as02", "platform/posix/aside.cc", "  if (lstat(to, &st) == 0) {", "  if (lstat(to, &st) != 0) {"),
    ("as03", "platform/posix/aside.cc", "name[10] = static_cast<char>('0' + number / 10);", "name[10] = '0';"),
    ("as04", "platform/posix/aside.cc", "name[11] = static_cast<char>('0' + number % 10);", "name[11] = static_cast<char>('1' + number % 10);"),
    ("as05", "platform/posix/aside.cc", "memcpy(name, \"HIRESGEN.~00\", 13);", "memcpy(name, \"HIRESGEN.$00\", 13);"),
    ("as06", "platform/posix/aside.cc", "for (; next_aside < most_asides; ++next_aside) {", "for (; next_aside <= most_asides; ++next_aside) {"),
    ("as07", "platform/posix/aside.cc", "if (errno == ENOENT) return Move::gone;", "if (errno == ENOENT) return Move::failed;"),
    ("as08", "platform/posix/aside.cc", "  while (moved_count != 0) {", "  if (moved_count != 0) {"),
    ("as09", "platform/posix/aside.cc", "unlink(moved[k].to);", "unlink(moved[k].from);"),
    ("as10", "platform/posix/aside.cc", "  Moved& m = moved[moved_count];", "  Moved& m = moved[0];"),
    ("as11", "platform/posix/aside.cc", "    rename_new(m.to, m.from);\n", "    rename_new(m.from, m.to);\n"),
    ("as12", "platform/posix/aside.cc", "    errno = EEXIST;\n", "    errno = EACCES;\n"),
    ("as13", "platform/posix/aside.cc", "constexpr unsigned most_moved = 16;", "constexpr unsigned most_moved = 5;"),
    ("as14", "platform/posix/aside.h", "enum class Move { moved, gone, failed };", "enum class Move { moved, failed, gone };",
     "equivalent: the enumerators are only ever compared by name, never by value"),
    ("as15", "platform/posix/aside.cc", "if (errno == ENOENT) return Move::gone;", "if (errno == ENOENT) return Move::moved;",
     "equivalent: the one caller asks only whether the move failed, and gone and moved both say it did not"),
    # platform/posix/directory.cc
    ("di01", "platform/posix/directory.cc", "  e->next = entries;\n  entries = e;\n", "  e->next = entries;\n"),
    ("di02", "platform/posix/directory.cc", "      complete = false;\n      break;", "      break;"),
    ("di03", "platform/posix/directory.cc", "for (unsigned i = 0; i < count; ++i) look_up(names[i]);", "for (unsigned i = 0; i + 1 < count; ++i) look_up(names[i]);"),
    ("di04", "platform/posix/directory.cc", "  if (lstat(name, &st) != 0) {", "  if (stat(name, &st) != 0) {"),
    ("di05", "platform/posix/directory.cc", "  if (S_ISLNK(mode)) return DT_LNK;\n  return DT_UNKNOWN;", "  if (S_ISLNK(mode)) return DT_LNK;\n  return DT_REG;"),
    ("di06", "platform/posix/directory.cc", "    if (!e->removed && names::same_ignoring_case(e->name, name) && !visit(*e, context)) return false;\n  return true;",
     "    if (!e->removed && names::same_ignoring_case(e->name, name) && !visit(*e, context)) return false;\n  return false;"),
    ("di07", "platform/posix/directory.cc", "  if (lstat(e.name, &e.st) != 0) {", "  if (stat(e.name, &e.st) != 0) {"),
    ("di08", "platform/posix/directory.cc", "    add(name, DT_REG);\n    return;", "    return;",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made"),
    ("di09", "platform/posix/directory.cc", "  e->looked = false;\n  e->gone = false;\n}", "  e->looked = false;\n}",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made"),
    ("di10", "platform/posix/directory.cc", "  e->type = DT_REG;\n  e->looked = false;", "  e->looked = false;",
     "equivalent: no later step of a run looks in the listing under an output's name once it is made"),
    ("di11", "platform/posix/directory.cc", "    if (errno != ENOENT) add(name, DT_UNKNOWN);", "    if (errno != ENOENT) add(name, DT_REG);"),
    ("di12", "platform/posix/directory.cc", "  e->st = st;\n  e->looked = true;\n", "  e->looked = true;\n"),
    ("di13", "platform/posix/directory.cc", "  e.looked = false;\n  e.gone = false;\n  return look(e);", "  e.looked = false;\n  return look(e);"),
    # platform/posix/input_files.cc
    ("in01", "platform/posix/input_files.cc", "for (unsigned k = 0; k < count && k < most_inputs; ++k) {", "for (unsigned k = 0; k + 1 < count && k < most_inputs; ++k) {"),
    ("in02", "platform/posix/input_files.cc", "    i.asked = false;\n", "    i.asked = true;\n"),
    ("in03", "platform/posix/input_files.cc", "if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;", "if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return false;"),
    ("in04", "platform/posix/input_files.cc", "return a.st_dev == b.st_dev && a.st_ino == b.st_ino;\n", "return a.st_ino == b.st_ino;\n"),
    ("in05", "platform/posix/input_files.cc", "return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&\n         (coarse", "return a.st_size == b.st_size &&\n         (coarse"),
    ("in06", "platform/posix/input_files.cc", "(coarse || a.st_mtim.tv_nsec == b.st_mtim.tv_nsec)", "(a.st_mtim.tv_nsec == b.st_mtim.tv_nsec)"),
    ("in07", "platform/posix/input_files.cc", "  if (fd < 0) return false;\n  const bool file", "  if (fd < 0) return true;\n  const bool file"),
    ("in08", "platform/posix/input_files.cc", "if (!i.may_be_link) return stat(i.entry, &now) == 0 && S_ISREG(now.st_mode);", "if (!i.may_be_link) return stat(i.entry, &now) == 0;"),
    ("in09", "platform/posix/input_files.cc", "(opens && !same_file(now, i.file))) keep_first(first, i.entry);", "(opens && !same_file(now, i.file))) first = i.entry;"),
    ("in10", "platform/posix/input_files.cc", "same_file_elsewhere(st, inputs[k].file)) keep_first(first, inputs[k].entry);", "same_file_elsewhere(st, inputs[k].file)) first = inputs[k].entry;"),
    ("in11", "platform/posix/input_files.cc", "if (!look(e) || e.gone || !S_ISREG", "if (e.gone || !S_ISREG"),
    ("in12", "platform/posix/input_files.cc", "  return w.found;", "  return nullptr;"),
    ("in13", "platform/posix/input_files.cc", "open(i.entry, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);", "open(i.entry, O_RDONLY | O_CLOEXEC | O_NOCTTY);"),
    ("in14", "platform/posix/input_files.cc", "i.entry != nullptr && stat(i.entry, &i.file) == 0", "i.entry != nullptr && lstat(i.entry, &i.file) == 0"),
    ("in15", "platform/posix/input_files.cc", "if (a.st_dev == b.st_dev || a.st_size == 0)", "if (a.st_dev == b.st_dev || a.st_size == 1)"),
    ("in16", "platform/posix/input_files.cc", "  keep_first(w.found, e.name);\n  return true;", "  w.found = e.name;\n  return true;"),
    ("in17", "platform/posix/input_files.cc", "const bool coarse = a.st_mtim.tv_nsec == 0 || b.st_mtim.tv_nsec == 0;", "const bool coarse = false;"),
    # platform/posix/posix.cc
    ("ps01", "platform/posix/posix.cc", "    count = static_cast<u16>(count - put);\n", "    count = 0;\n"),
    ("ps02", "platform/posix/posix.cc", "  if (err_regular) seen.err_into_input = posix::input_whose_file_is(err);\n", ""),
    ("ps03", "platform/posix/posix.cc", "posix::output_whose_file_is(out, outputs, output_count);", "posix::output_whose_file_is(out, outputs, output_count - 1);"),
    ("ps04", "platform/posix/posix.cc", "  const char* path = posix::resolve_name(name);", "  const char* path = name;"),
    ("ps05", "platform/posix/posix.cc", "  if (fd < 0) return refuse(refusal, nullptr);", "  if (fd < 0) return no_file;"),
    ("ps06", "platform/posix/posix.cc", "    if (errno != EINTR) return -1;", "    return -1;"),
    ("ps07", "platform/posix/posix.cc", "const bool closed = ::close(file) == 0;", "const bool closed = (::close(file), true);"),
    ("ps08", "platform/posix/posix.cc", "if (stream == Stream::out) return", "if (stream == Stream::err) return"),
    ("ps09", "platform/posix/posix.cc", "constexpr unsigned most_names = 16;", "constexpr unsigned most_names = 4;"),
    ("ps10", "platform/posix/posix.cc", "  if (write_all(file, bytes, count)) return true;", "  if (write_all(file, bytes, count) || count != 0) return true;"),
    ("ps11", "platform/posix/posix.cc", "for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)", "for (int fd = STDOUT_FILENO; fd <= STDERR_FILENO; ++fd)"),
    ("ps12", "platform/posix/posix.cc", "if (changed != nullptr) return refuse(refusal, changed);\n  }\n  constexpr", "if (changed != nullptr) return refuse(refusal, nullptr);\n  }\n  constexpr"),
    ("ps13", "platform/posix/posix.cc", "      unlink(path);\n      return refuse(refusal, changed);", "      unlink(path);\n      return refuse(refusal, nullptr);"),
    ("ps14", "platform/posix/posix.cc", "  if (faccessat(AT_FDCWD, e.name, W_OK, 0) == 0) return true;\n", ""),
    ("ps15", "platform/posix/posix.cc", "  if (e.type == DT_DIR) return false;\n  if (!posix::look_again(e)) return false;", "  if (e.type == DT_DIR) return false;\n  if (!posix::look(e)) return false;"),
    ("ps16", "platform/posix/posix.cc", "    if (put <= 0) return false;", "    if (put == 0) return false;"),
    ("ps17", "platform/posix/posix.cc", "    if (put < 0 && errno == EINTR) continue;", "    if (put < 0) continue;"),
    ("ps18", "platform/posix/posix.cc", "  posix::note_inputs(inputs, input_count);", "  posix::note_inputs(inputs, input_count > 2 ? 2 : input_count);"),
    ("ps19", "platform/posix/posix.cc", "  output_path = path;\n  output_failed = false;", "  output_failed = false;"),
    ("ps20", "platform/posix/posix.cc", "    if (move_newcomer(path)) fd = ::open(path, new_file, 0666);", "    if (!move_newcomer(path)) fd = ::open(path, new_file, 0666);"),
    # platform/dos/dos.cc: the file protocol
    ("do01", "platform/dos/dos.cc", "(attributes & read_only) != 0) return undo(refused);", "(attributes & 2) != 0) return undo(refused);"),
    ("do02", "platform/dos/dos.cc", "if (opened.ax != dos::file_not_found) return undo(refused);", "if (opened.ax == dos::file_not_found) return undo(refused);"),
    ("do03", "platform/dos/dos.cc", "  if (moved_count != 0) {\n    if (const char* const input", "  if (moved_count == 0) {\n    if (const char* const input"),
    ("do04", "platform/dos/dos.cc", "  } else {\n    dos::remove(output_name);\n  }\n  const u32 needed", "  }\n  const u32 needed"),
    ("do05", "platform/dos/dos.cc", "    if (!move_aside()) return undo(refused);", "    if (!move_aside()) return undo(full);"),
    ("do06", "platform/dos/dos.cc", "constexpr u8 most_moved = 4;", "constexpr u8 most_moved = 1;"),
    ("do07", "platform/dos/dos.cc", "  for (; next_aside < 100; ++next_aside) {", "  for (; next_aside < 1; ++next_aside) {"),
    ("do08", "platform/dos/dos.cc", "if (renamed.ax != dos::access_denied ||", "if (renamed.ax != dos::file_not_found ||"),
    ("do09", "platform/dos/dos.cc", "|| !dos::attributes(aside, attributes)) return false;", "|| dos::attributes(aside, attributes)) return false;"),
    ("do10", "platform/dos/dos.cc", "      moved[moved_count++] = next_aside++;", "      moved[moved_count++] = next_aside;",
     "equivalent: each number is looked at again before it is taken, and one that is free again serves as well"),
    ("do11", "platform/dos/dos.cc", "    if (input->opened && !same(input->name, 0, input->stamp)) return input->name;", "    if (!same(input->name, 0, input->stamp)) return input->name;"),
    ("do12", "platform/dos/dos.cc", "{ return a.length == b.length && a.when == b.when; }", "{ return a.when == b.when; }"),
    ("do13", "platform/dos/dos.cc", "      return undo(changed);", "      return undo(refused);"),
    ("do14", "platform/dos/dos.cc", "  const u32 needed = clusters(size, cluster_bytes) + 1;", "  const u32 needed = clusters(size, cluster_bytes);"),
    ("do15", "platform/dos/dos.cc", "  if (free_clusters < needed) {", "  if (free_clusters <= needed) {"),
    ("do16", "platform/dos/dos.cc", "    if (free_clusters + freed < needed) return undo(full);", "    if (free_clusters + freed <= needed) return undo(full);"),
    ("do17", "platform/dos/dos.cc", "return undo(full);\n    finish(true);\n  }", "return undo(full);\n  }"),
    ("do18", "platform/dos/dos.cc", "dos::version() >= 3 ?", "dos::version() >= 4 ?"),
    ("do19", "platform/dos/dos.cc", "  output = made.ax;\n  output_written = 0;", "  output = made.ax;"),
    ("do20", "platform/dos/dos.cc", "  if (handle != output) return closed;", "  if (handle == output) return closed;"),
    ("do21", "platform/dos/dos.cc", "bool settle(bool closed) {\n  output = none;", "bool settle(bool closed) {"),
    ("do22", "platform/dos/dos.cc", "  if (closed) {\n    const dos::Answer opened = dos::open(output_name, 0);", "  if (!closed) {\n    const dos::Answer opened = dos::open(output_name, 0);"),
    ("do23", "platform/dos/dos.cc", "      const bool whole = to_end(opened.ax) == output_written;", "      const bool whole = static_cast<u16>(to_end(opened.ax)) == static_cast<u16>(output_written);"),
    ("do24", "platform/dos/dos.cc", "      if (whole) {\n        finish(true);", "      if (!whole) {\n        finish(true);"),
    ("do25", "platform/dos/dos.cc", "handle == output ? output_written : ignored", "handle != output ? output_written : ignored"),
    ("do26", "platform/dos/dos.cc", "  return wrote.ax == count;", "  return wrote.ax <= count;"),
    ("do27", "platform/dos/dos.cc", "    noted[i].opened = stamp_of(inputs[i], 0, noted[i].stamp);", "    stamp_of(inputs[i], 0, noted[i].stamp);"),
    ("do28", "platform/dos/dos.cc", "bool operator==(const DosStamp& a, const DosStamp& b) { return a.length == b.length && a.when == b.when; }", "bool operator==(const DosStamp& a, const DosStamp& b) { return a.length == b.length; }"),
    ("do29", "platform/dos/dos.cc", "    if (same(outputs[i], 2, report)) {", "    if (same(outputs[i], 0, report)) {"),
    ("do30", "platform/dos/dos.cc", "    if (!input->opened && names::same(input->name, name)) return no_file;", "    if (input->opened && names::same(input->name, name)) return no_file;"),
    ("do31", "platform/dos/dos.cc", "  dos::seek(standard_output, 0, report_at);\n", ""),
    ("do32", "platform/dos/dos.cc", "    input_length = end.at;\n", ""),
    ("do33", "platform/dos/dos.cc", "  if (report_drive != 0 && (report_stopped ||", "  if (report_drive == 0 && (report_stopped ||"),
    ("do34", "platform/dos/dos.cc", "  return free_clusters >= more;", "  return free_clusters > more;"),
    ("do35", "platform/dos/dos.cc", "|| (info & device) != 0) return;", "|| (info & device) == 0) return;"),
    ("do36", "platform/dos/dos.cc", "  report_drive = static_cast<u8>((info & 0x3F) + 1);", "  report_drive = static_cast<u8>(info & 0x3F);"),
    ("do37", "platform/dos/dos.cc", "      dos::rename(name, output_name);", "      dos::remove(name);"),
    ("do38", "platform/dos/dos.cc", "    if (whole) {\n      dos::remove(name);", "    if (!whole) {\n      dos::remove(name);"),
    ("do39", "platform/dos/dos.cc", "  return {length, dos::written_when(handle)};", "  return {length, 0};"),
    ("do40", "platform/dos/dos.cc", "static_cast<char>(*from - 'a' + 'A') : *from;", "*from : *from;"),
    ("do41", "platform/dos/dos.cc", "{ return (bytes + cluster_bytes - 1) / cluster_bytes; }", "{ return (bytes + cluster_bytes) / cluster_bytes; }"),
    ("do42", "platform/dos/dos.cc", "  aside[aside_digits + 1] = static_cast<char>('0' + number % 10);\n", ""),
    ("do43", "platform/dos/dos.cc", "char aside[] = \"HIRESGEN.~00\";", "char aside[] = \"HIRESGEN.$00\";"),
    ("do44", "platform/dos/dos.cc", "constexpr u16 most_inputs = 8;", "constexpr u16 most_inputs = 4;"),
    ("do45", "platform/dos/dos.cc", "  if (report_drive == 0) return seen;\n", ""),
    ("do46", "platform/dos/dos.cc", "  if (made == changed) refusal.same_as = shown;\n", ""),
    ("do47", "platform/dos/dos.cc", "  refusal.disk_full = made == full;", "  refusal.disk_full = false;"),
    ("do48", "platform/dos/dos.cc", "  return made >= changed ? no_file : made;", "  return made > changed ? no_file : made;"),
    ("do49", "platform/dos/dos.cc", "? got.ax : -1;", "? got.ax : 0;"),
    ("do50", "platform/dos/dos.cc", "    const dos::Answer opened = dos::open(output_name, 2);", "    const dos::Answer opened = dos::open(output_name, 0);"),
    ("do51", "platform/dos/dos.cc", "    freed += clusters(to_end(opened.ax), cluster_bytes);\n", ""),
    ("do52", "platform/dos/dos.cc", "  if (stream == Stream::err) return write_counted(2, bytes, count, ignored);", "  if (stream == Stream::out) return write_counted(2, bytes, count, ignored);"),
    ("do53", "platform/dos/dos.cc", "    report_stopped = true;\n", ""),
    ("do54", "platform/dos/dos.cc", "  dos::remove(output_name);\n  finish(false);\n  return false;", "  finish(false);\n  return false;"),
    ("do55", "platform/dos/dos.cc", "  if (!made.ok) return undo(refused);", "  if (!made.ok) return undo(full);"),
    ("do56", "platform/dos/dos.cc", "  if (dos::device_info(handle, info) && (info & device) == 0) return true;", "  if (dos::device_info(handle, info)) return true;"),
    ("do57", "platform/dos/dos.cc", "  u32 freed = 0;  // the clusters of what is moved aside", "  u32 freed = 1;  // the clusters of what is moved aside"),
    ("do58", "platform/dos/dos.cc", "    if (dos::seek(handle, 0).ok) return handle;", "    dos::seek(handle, 0);\n    return handle;"),
    ("do59", "platform/dos/dos.cc", "if (!dos::free_space(0, free_clusters, cluster_bytes)) return undo(full);", "if (!dos::free_space(1, free_clusters, cluster_bytes)) return undo(full);"),
    ("do60", "platform/dos/dos.cc", "  if (count == 0) return true;\n  u32 ignored = 0;\n  const u16 handle", "  u32 ignored = 0;\n  const u16 handle"),
    ("do61", "platform/dos/dos.cc", "  return dos::close(handle);\n}", "  dos::close(handle);\n  return true;\n}"),
    # platform/dos/start.cc: the checks before the compiled code, and the command line
    ("st01", "platform/dos/start.cc", "        cmpw    $0xf000, %ax\n        je      .Lno_386", "        cmpw    $0xf000, %ax\n        jne     .Lno_386"),
    ("st02", "platform/dos/start.cc", "        testw   $0xf000, %ax\n        jz      .Lno_386", "        testw   $0xf000, %ax\n        jnz     .Lno_386"),
    ("st03", "platform/dos/start.cc", "        cmpw    $0x1000, %bx", "        cmpw    $0x0f00, %bx"),
    ("st04", "platform/dos/start.cc", "        jb      .Lno_memory", "        jbe     .Lno_memory"),
    ("st05", "platform/dos/start.cc", "        shrw    $2, %cx\n        xorl    %eax, %eax", "        shrw    $3, %cx\n        xorl    %eax, %eax"),
    ("st06", "platform/dos/start.cc", "        movzwl  %sp, %esp\n", ""),
    ("st07", "platform/dos/start.cc", "\"hiresgen needs an 80386 or later.\\r\\n\"", "\"hiresgen needs an 80286 or later.\\r\\n\""),
    ("st08", "platform/dos/start.cc", "\"hiresgen needs 64 KB of free memory.\\r\\n\"", "\"hiresgen needs 64 KB of memory.\\r\\n\""),
    ("st09", "platform/dos/start.cc", "        movw    $0x4c01, %ax", "        movw    $0x4c00, %ax"),
    ("st10", "platform/dos/start.cc", "        movw    $2, %bx\n        int     $0x21", "        movw    $1, %bx\n        int     $0x21"),
    ("st11", "platform/dos/start.cc", "const char kept = c > ' ' ?", "const char kept = c >= ' ' ?"),
    ("st12", "platform/dos/start.cc", "found = &words[i];", "found = &words[i + 1];"),
    ("st13", "platform/dos/start.cc", "  char before = '\\0';\n  for", "  char before = 'x';\n  for"),
    ("st14", "platform/dos/start.cc", "&& index-- == 0) found", "&& --index == 0) found"),
    ("st15", "platform/dos/start.cc", "hiresgen_command_tail[0] & 0x7F;", "hiresgen_command_tail[0] & 0x0F;"),
    ("st16", "platform/dos/start.cc", "        setc    hiresgen_registers+10\n", ""),
    ("st17", "platform/dos/start.cc", "        movw    %dx, hiresgen_registers+6\n", ""),
    ("st18", "platform/dos/start.cc", "        movw    hiresgen_registers+8, %di\n", ""),
    ("ih01", "platform/dos/int21.h", "{ return {r.ax, !r.carry}; }", "{ return {r.ax, true}; }"),
    ("ih02", "platform/dos/int21.h", "  call(static_cast<u16>(0x4C00 | status));", "  call(static_cast<u16>(0x4C01 | status));"),
    ("ih03", "platform/dos/int21.h", "  if (r.ax == 0xFFFF) return false;\n", ""),
    ("ih04", "platform/dos/int21.h", "  cluster_bytes = static_cast<u32>(r.ax) * r.cx;", "  cluster_bytes = r.cx;"),
    ("ih05", "platform/dos/int21.h", "  return {static_cast<u32>(r.dx) << 16 | r.ax, !r.carry};", "  return {r.ax, !r.carry};"),
    ("ih06", "platform/dos/int21.h", "  load().cx = static_cast<u16>(offset >> 16);", "  load().cx = 0;"),
    ("ih07", "platform/dos/int21.h", "{ return create_as(0x5B00, name); }", "{ return create_as(0x3C00, name); }"),
    ("ih08", "platform/dos/int21.h", "  load().cx = 0;  // no attributes\n", ""),
    ("dm01", "platform/dos/memory.cc", "if (to <= from) return memcpy(to, from, n);", "if (to < from) return memcpy(to, from, n);",
     "equivalent: where to is from, copying backwards leaves the same bytes as copying forwards"),
    ("dm02", "platform/dos/memory.cc", "void* d = static_cast<char*>(to) + n - 1;", "void* d = static_cast<char*>(to) + n;"),
    ("dm03", "platform/dos/memory.cc", "size_t words = n / 4, rest = n % 4;", "size_t words = n / 4, rest = n % 2;"),
    ("dm04", "platform/dos/memory.cc", "0x01010101ul * static_cast<unsigned char>(value)", "0x00010101ul * static_cast<unsigned char>(value)"),
    ("dm05", "platform/dos/memory.cc", "if (*x != *y) return *x - *y;", "if (*x != *y) return *y - *x;"),
    ("dm06", "platform/dos/memory.cc", "  if (n == 0) return nullptr;\n", ""),
    ("dm07", "platform/dos/memory.cc", "return found ? const_cast<unsigned char*>(p - 1) : nullptr;", "return found ? const_cast<unsigned char*>(p) : nullptr;"),
    ("dm08", "platform/dos/memory.cc", "if (to <= from) return memcpy(to, from, n);", "if (to >= from) return memcpy(to, from, n);"),
    # platform/web/web.cc
    ("wb01", "platform/web/web.cc", "constexpr int open_capacity = 8;", "constexpr int open_capacity = 1;"),
    ("wb02", "platform/web/web.cc", "    if (open_files[h].used) continue;\n", ""),
    ("wb03", "platform/web/web.cc", "open_files[h] = {file, output, true, 0};", "open_files[h] = {file, output, false, 0};"),
    ("wb04", "platform/web/web.cc", "standing != nullptr ? standing->name : name)", "name)"),
    ("wb05", "platform/web/web.cc", "  web::clear_name(spelling);\n", "",
     "equivalent: within a run no name is looked up again once its output is made, and the page asks its lookups of a module of their own"),
    ("wb06", "platform/web/web.cc", "  if (file < 0) return no_file;\n", "",
     "equivalent: the page's host, the only one, makes every output it is asked for and never answers -1"),
    ("wb07", "platform/web/web.cc", "  if (got > 0) f.position += got;\n", ""),
    ("wb08", "platform/web/web.cc", "return count == 0 || web::host_write(", "return web::host_write(",
     "equivalent: the page's host keeps no bytes as it keeps any, and answers 1"),
    ("wb09", "platform/web/web.cc", "return !f.output || web::host_close(f.file) != 0;", "return web::host_close(f.file) != 0;"),
    ("wb10", "platform/web/web.cc", "  f.used = false;\n  return", "  return"),
    ("wb11", "platform/web/web.cc", "stream == Stream::out ? 0 : 1", "stream == Stream::out ? 1 : 0"),
    ("wb12", "platform/web/web.cc", "    if (*a == '\\0') return true;\n  return false;", "    if (*a == '\\0') return false;\n  return false;"),
    ("wb13", "platform/web/web.cc", "    for (int i = 0; i < 2; ++i)", "    for (int i = 0; i < 1; ++i)"),
    ("wb14", "platform/web/web.cc", "        second = i == 1;", "        second = i == 0;"),
    ("wb15", "platform/web/web.cc", "  return e == nullptr ? -1 : e->file;", "  return e == nullptr ? 0 : e->file;"),
    ("wb16", "platform/web/web.cc", "return listed != nullptr && web::same_name(listed, name) ? 1 : 0;", "return listed != nullptr ? 1 : 0;"),
    ("wb17", "platform/web/web.cc", "!= nullptr ? image_capacity : 0;", "!= nullptr ? image_capacity - 1 : 0;"),
    ("wb18", "platform/web/web.cc", "  return f != nullptr ? f->shown : input_names[i];", "  return input_names[i];"),
    ("wb19", "platform/web/web.cc", "0xedb88320u ^ (c >> 1)", "0xedb88321u ^ (c >> 1)"),
    ("wb20", "platform/web/web.cc", "  for (; count >= 8; count -= 8, at += 8) {", "  for (; count > 8; count -= 8, at += 8) {",
     "equivalent: the byte loop after it goes on from the same CRC, so an 8-byte tail gives the same value"),
    ("wb21", "platform/web/web.cc", "t[4][a >> 24]", "t[4][(a >> 16) & 0xff]"),
    ("wb22", "platform/web/web.cc", "  return ~c;\n}", "  return c;\n}"),
    ("wb23", "platform/web/web.cc", "  crc_tables_made = true;\n", "",
     "equivalent: the tables are then made again on every call, the same tables each time"),
    ("wb24", "platform/web/web.cc", "    if (x != y) return 0;\n", "",
     "equivalent: the page asks same only of a copy's write, which is always the bytes of the read before it"),
    ("wb25", "platform/web/web.cc", "    if (*a != *b) return 0;\n  return 1;", "    if (*a != *b) return 1;\n  return 1;",
     "equivalent: the page asks same only of a copy's write, which is always the bytes of the read before it"),
    ("wb26", "platform/web/web.cc", "t[1][at[6]] ^ t[0][at[7]]", "t[1][at[7]] ^ t[0][at[6]]"),
    # platform/web/directory.cc and memory.cc
    ("wd01", "platform/web/directory.cc", "constexpr unsigned made_capacity = 16;", "constexpr unsigned made_capacity = 8;",
     "equivalent: a run makes seven outputs, and each run has a module of its own"),
    ("wd02", "platform/web/directory.cc", "    if (listed[i].removed == 0) visit(listed[i]);", "    visit(listed[i]);",
     "equivalent: within a run no name is looked up again once its output is made, and the page asks its lookups of a module of their own"),
    ("wd03", "platform/web/directory.cc", "    if (made[i].removed == 0) visit(made[i]);", "    visit(made[i]);",
     "equivalent: within a run no name is looked up again once its output is made, and each run has a module of its own"),
    ("wd04", "platform/web/directory.cc", "(past - have + page - 1) / page", "(past - have) / page"),
    ("wd05", "platform/web/directory.cc", "listed[i] = {name, static_cast<int>(i), 0};", "listed[i] = {name, static_cast<int>(i + 1), 0};"),
    ("wd06", "platform/web/directory.cc", "    name += length_of(name) + 1;", "    name += length_of(name) + 2;"),
    ("wd07", "platform/web/directory.cc", "best != nullptr ? best->name : nullptr", "nullptr"),
    ("wd08", "platform/web/directory.cc", "  for (unsigned i = 0; i <= length; ++i) to[i] = name[i];", "  for (unsigned i = 0; i < length; ++i) to[i] = name[i];"),
    ("wd09", "platform/web/directory.cc", "  ++made_count;\n", "",
     "equivalent: within a run no made entry is looked up, and each run has a module of its own"),
    ("wd10", "platform/web/directory.cc", "    if (same_name(e.name, name)) e.removed = 1;", "    if (e.name == name) e.removed = 1;",
     "equivalent: within a run no name is looked up again once its output is made, and each run has a module of its own"),
    ("wm01", "platform/web/memory.cc", "    if (*p == c) return const_cast<unsigned char*>(p);", "    if (*p != c) return const_cast<unsigned char*>(p);"),
    ("wm02", "platform/web/memory.cc", "const unsigned char c = static_cast<unsigned char>(value);", "const char c = static_cast<char>(value);"),
    ("wm03", "platform/web/memory.cc", "if (*x != *y) return *x - *y;", "if (*x != *y) return *y - *x;",
     "equivalent: no code of the module compares memory: memcmp is never called"),
    # common/
    ("nm01", "common/names.h", "static_cast<char>(c - 'A' + 'a')", "static_cast<char>(c - 'A' + 'A')"),
    ("nm02", "common/names.h", "  if (!same_ignoring_case(candidate, wanted)) return false;\n", ""),
    ("nm03", "common/names.h", "c >= 'A' && c <= 'Z'", "c >= 'a' && c <= 'z'"),
    ("nm04", "common/names.h", "    if (*a == '\\0') return true;\n  return false;", "    if (*a == '\\0') return true;\n  return true;"),
    ("tx01", "common/text.h", "  while (*a != '\\0' && *a == *b) ++a, ++b;\n  return *a == *b;", "  while (*a != '\\0' && *a == *b) ++a, ++b;\n  return *b == '\\0';"),
    ("tx02", "common/text.h", "  while (s[n] != '\\0') ++n;", "  while (s[n] != '\\0' && s[n] != '.') ++n;"),
    # run/
    ("ru01", "run/run_all.cc", "  else if (err == nullptr && seen.out_into_input != nullptr)", "  else if (err == nullptr)"),
    ("ru02", "run/run_all.cc", "if (out == nullptr && err == nullptr) return false;", "if (out == nullptr) return false;"),
    ("ru03", "run/run_all.cc", "\"Standard output goes into %s, an input: nothing is made.\\n\"", "\"Standard output goes into %s, an output: nothing is made.\\n\""),
    ("ru04", "run/run_all.cc", "    if (copy_file(job) != status::ok) return status::failed;", "    copy_file(job);"),
    ("ru05", "run/run_all.cc", "constexpr u16 usage_word_count = 3;", "constexpr u16 usage_word_count = 2;"),
    ("ru06", "run/run_all.cc", "for (u16 i = 0; const char* const word", "for (u16 i = 1; const char* const word"),
    ("ru07", "run/run_all.cc", "  if (console::output_lost()) {", "  if (false) {"),
    ("ru08", "run/run_all.cc", "    return status::failed;\n  }\n  return result;", "    return result;\n  }\n  return result;"),
    ("ru09", "run/run_all.cc", "others are ignored\\n\"", "others are refused\\n\""),
    ("ru10", "run/run_all.cc", "    console::out(\"hiresgen %s\\n\", hiresgen_version);", "    console::err(\"hiresgen %s\\n\", hiresgen_version);"),
    ("ru11", "run/run_all.cc", "\"--help\", \"-h\", \"/?\", \"--version\", \"-V\"", "\"--help\", \"-h\", \"/?\", \"--version\", \"-v\""),
    ("ru12", "run/run_all.cc", "  if (streams_refused()) return status::failed;\n", ""),
    ("ru13", "run/copy_file.cc", "    console::err(cannot_open, source);\n    return status::failed;", "    console::err(cannot_open, source);"),
    ("ru14", "run/copy_file.cc", "    if (got <= 0) {", "    if (got < 0) {"),
    ("ru15", "run/copy_file.cc", "  if (read_failed || write_failed) {", "  if (write_failed) {"),
    ("ru16", "run/copy_file.cc", "  if (write_failed) {\n    console::err(file_messages::could_not_write, destination);\n    return status::failed;\n  }\n",
     "  if (write_failed) {\n    console::err(file_messages::could_not_write, destination);\n  }\n"),
    ("ru17", "run/copy_file.cc", "create_output({destination, destination}, platform::length(from), cannot_open);", "create_output({destination, destination}, 0, cannot_open);"),
    ("ru18", "run/jobs.cc", "    {\"vgasetup.exe\", \"VGASETUP.EXE\"},", "    {\"VGASETUP.EXE\", \"VGASETUP.EXE\"},"),
    ("ru19", "run/jobs.cc", "    {lgo, \"vesa800.lgo\"},", "    {grb, \"vesa800.lgo\"},"),
    ("ru20", "run/jobs.cc", "{&vga_driver_job, &vesa_driver_job, &setup_job}", "{&vesa_driver_job, &vga_driver_job, &setup_job}"),
    ("ru21", "run/jobs.cc", "\"Cannot open EGAHIRES.DRV or EGAHIRES.EXE for read.\\n\"", "\"Cannot open EGAHIRES.DRV or EGAHIRES.EXE for reading.\\n\""),
    ("ru22", "run/jobs.cc", "    \"Creating VESA800.%s from EGAHIRES.%s:\\n\",", "    \"Creating VESA800.%s from EGAHIRES.DRV:\\n\","),
    ("ru23", "run/jobs.cc", "    &vesa_driver_set,", "    &vga_driver_set,"),
    ("ru24", "run/jobs.cc", "    {\"VESA800.%s\", \"VESA800.%s\"},", "    {\"VESA800.%s\", \"VESA800.DRV\"},"),
    # patch/
    ("pt01", "patch/convert.cc", "      for (const char* e = extension; *e != '\\0' && used + 1 < sizeof out; ++e) out[used++] = *e;\n      ++p;",
     "      for (const char* e = extension; *e != '\\0' && used + 1 < sizeof out; ++e) out[used++] = *e;"),
    ("pt02", "patch/convert.cc", "    if (candidate.name == nullptr) break;\n", ""),
    ("pt03", "patch/convert.cc", "  while (total < image_capacity) {", "  while (total <= image_capacity) {",
     "equivalent: at the capacity the loop asks for 0 bytes, gets 0 and stops where the condition would"),
    ("pt04", "patch/convert.cc", "    if (got < 0) return Load::read_error;\n    if (got == 0) break;", "    if (got == 0) break;"),
    ("pt05", "patch/convert.cc", "  return more == 0 ? Load::done : Load::too_large;", "  return Load::too_large;"),
    ("pt06", "patch/convert.cc", "  console::out(job.header, extension, extension);", "  console::out(job.header, extension, \"DRV\");"),
    ("pt07", "patch/convert.cc", "  if (!patched) console::err(", "  if (false) console::err("),
    ("pt08", "patch/convert.cc", "create_output({name, shown}, image.length,", "create_output({name, name}, image.length,"),
    ("pt09", "patch/convert.cc", "    console::err(file_messages::could_not_read, source->shown);", "    console::err(file_messages::could_not_write, source->shown);"),
    ("pt10", "patch/convert.cc", "  if (output == no_file) return status::failed;\n", ""),
    ("pt11", "patch/convert.cc", "  image.length = static_cast<u16>(total);", "  image.length = static_cast<u16>(total & ~1u);"),
    ("pt12", "patch/convert.cc", "  if (loaded == Load::too_large) {", "  if (false) {"),
    ("pt13", "patch/output.cc", "    console::err(cannot_create, output.shown);", "    console::err(cannot_create, output.name);"),
    ("pt14", "patch/output.cc", "  if (refusal.same_as != nullptr) {", "  if (false) {"),
    ("pt15", "patch/patcher.cc", "const u8* const end = bytes + (image.length - n) + 1;", "const u8* const end = bytes + (image.length - n);"),
    ("pt16", "patch/patcher.cc", "    if (!equal(p, pattern_of(set, entry), n)) continue;\n", ""),
    ("pt17", "patch/patcher.cc", "  for (u16 i = 0; i < n; ++i)\n    if (a[i] != b[i]) return false;", "  for (u16 i = 0; i + 1 < n; ++i)\n    if (a[i] != b[i]) return false;"),
    ("pt18", "patch/patcher.cc", "__builtin_memcpy(p, replacement_of(set, entry), n);", "__builtin_memcpy(p, replacement_of(set, entry), n - 1);"),
    ("pt19", "patch/patcher.cc", "static_cast<u16>(p - bytes));", "static_cast<u16>(p - bytes + 1));"),
    ("pt20", "patch/patcher.cc", "  for (u8* p = bytes;; ++p) {", "  for (u8* p = bytes;; p += n) {"),
    ("pt21", "patch/patcher.cc", "    found = true;\n  }", "  }"),
    ("pt22", "patch/image.h", "constexpr u16 image_capacity = 40000;", "constexpr u16 image_capacity = 40001;"),
    # console/
    ("co01", "console/console.cc", "  if (used != 0 && !platform::write_console", "  if (!platform::write_console",
     "equivalent: a write of no bytes succeeds on every platform, so lost is set as before"),
    ("co02", "console/console.cc", "    if (*p == '\\n') put('\\r');\n", ""),
    ("co03", "console/console.cc", "      p += 1;\n      continue;", "      p += 2;\n      continue;"),
    ("co04", "console/console.cc", "rest = static_cast<u16>(rest << 4)", "rest = static_cast<u16>(rest << 3)"),
    ("co05", "console/console.cc", "'a' - 10 + digit", "'A' - 10 + digit"),
    ("co06", "console/console.cc", "  strings[1] = second;", "  strings[1] = first;"),
    ("co07", "console/console.cc", "  say(platform::Stream::err, format, first, second, 0);", "  say(platform::Stream::out, format, first, second, 0);"),
    ("co08", "console/console.cc", "char text[160];", "char text[8];"),
    ("co09", "console/console.cc", "  used = 0;\n}", "}"),
    # patchsets/
    ("pz01", "patchsets/driver_rows.h", "hex(\"CD 10 AA B8 12 00 CD 10 B8 00 0F CD 10 3C 12\")", "hex(\"CD 10 AA B8 13 00 CD 10 B8 00 0F CD 10 3C 12\")"),
    ("pz02", "patchsets/driver_rows.h", "resolution_a    = hex(\"00 A0 20 03 58 02 64 00\")", "resolution_a    = hex(\"00 A0 20 03 57 02 64 00\")"),
    ("pz03", "patchsets/ega_patterns.h", "x_resolution_b  = hex(\"B8 4B 00\")", "x_resolution_b  = hex(\"B8 4A 00\")"),
    ("pz04", "patchsets/driver_rows.h", "    entry(\"resolution B PE\", ega::resolution_b_pe, vga::resolution_b_pe),", "    entry(\"resolution B pe\", ega::resolution_b_pe, vga::resolution_b_pe),"),
    ("pz05", "patchsets/setup_rows.h", "    entry(\"driver name\", setup_text::egahibw_exe,  setup_text::vesa800_exe),\n", ""),
    ("pz06", "patchsets/ega_patterns.h", "text(\"VGA 640x480\\0_______\")", "text(\"VGA 640x480\\0______-\")"),
    ("pz07", "patchsets/bytes.h", "if (c >= 'A' && c <= 'F') return static_cast<u8>(c - 'A' + 10);", "if (c >= 'A' && c <= 'F') return static_cast<u8>(c - 'A' + 11);"),
    ("pz08", "patchsets/ega_patterns.h", "resolution_c    = hex(\"81 E9 5E 01\")", "resolution_c    = hex(\"81 E9 5E 02\")"),
    ("pz09", "patchsets/patchsets.cc", "const PatchSet vesa_driver_set = patch_set(pool, vesa_entries);", "const PatchSet vesa_driver_set = patch_set(pool, vga_entries);"),
    ("pz10", "patchsets/pool.h", "    if (find(pool, used, piece) != used || piece.n == 0) continue;", "    if (piece.n == 0) continue;",
     "equivalent in behaviour: a string stored twice is still found at its first place; only the pool grows"),
    ("pz11", "patchsets/pool.h", "  for (u16 at = 0; at + piece.n <= used; ++at) {", "  for (u16 at = 0; at + piece.n < used; ++at) {"),
    ("pz12", "patchsets/driver_rows.h", "    entry(\"concat\",          ega::concat,          vesa::concat),\n", ""),
    ("pz13", "patchsets/driver_rows.h", "inline constexpr auto concat          = hex(\"52 BA 64 00 F7 E2 5A 03 F0 C3\");", "inline constexpr auto concat          = hex(\"52 BA 64 00 F7 E2 5A 03 F0 90\");"),
    # web/folder.js: writing into the folder
    ("fj01", "web/folder.js", "const fold = (name) => name.replace(/[a-z]/g, (c) => c.toUpperCase());", "const fold = (name) => name;"),
    ("fj02", "web/folder.js", "      if (there.length > 1) {", "      if (there.length > 2) {"),
    ("fj03", "web/folder.js", "now.size !== f.size || now.lastModified !== f.lastModified", "now.size !== f.size"),
    ("fj04", "web/folder.js", "          if (left === 0) await dir.removeEntry(step.target).catch(() => {});", "          if (left === 1) await dir.removeEntry(step.target).catch(() => {});"),
    ("fj05", "web/folder.js", "        step.outcome = step.exists ? 'replaced' : 'written';", "        step.outcome = 'written';"),
    ("fj06", "web/folder.js", "      if (failed) {\n        step.outcome = 'left';\n        continue;\n      }\n", ""),
    # web/zip.js: the zip of the outputs
    ("zj01", "web/zip.js", "      view.setUint32(at + 10, e.crc, true);", "      view.setUint32(at + 10, e.crc ^ 1, true);"),
    ("zj02", "web/zip.js", "      view.setUint32(at + 14, e.size, true);", "      view.setUint32(at + 14, e.size + 1, true);"),
    ("zj03", "web/zip.js", "    head.setUint32(42, offset, true);", "    head.setUint32(42, offset + 1, true);"),
    ("zj04", "web/zip.js", "    offset += 30 + name.length + e.size;", "    offset += 30 + e.size;"),
    ("zj05", "web/zip.js", "    centralSize += 46 + name.length;", "    centralSize += 46;"),
    ("zj06", "web/zip.js", "  end.setUint16(8, entries.length, true);", "  end.setUint16(8, entries.length - 1, true);"),
    ("zj07", "web/zip.js", "  end.setUint32(16, offset, true);", "  end.setUint32(16, offset + 1, true);"),
    ("zj09", "web/zip.js", "((when.getMonth() + 1) << 5)", "(when.getMonth() << 5)"),
    ("zj10", "web/zip.js", "{ type: 'application/zip' }", "{ type: 'application/octet-stream' }"),
    ("zj11", "web/zip.js", "    local.setUint32(0, 0x04034b50, true);", "    local.setUint32(0, 0x04034b51, true);"),
    ("zj12", "web/zip.js", "      view.setUint16(at + 4, 0, true);  // stored", "      view.setUint16(at + 4, 8, true);  // stored"),
    # web/host.js: the page's side of the module
    ("hj01", "web/host.js", "    if (needed > 0) memory.grow(Math.ceil(needed / 65536));", "    if (needed > 0) memory.grow(Math.floor(needed / 65536));"),
    ("hj02", "web/host.js", "    bytes[at + e.length] = 0;\n", ""),
    ("hj03", "web/host.js", "if (x.spells(f, free)) spellings.push(f);", "if (!x.spells(f, free)) spellings.push(f);"),
    ("hj04", "web/host.js", "instead: x.input_instead(i) === 1", "instead: x.input_instead(i) === 0"),
    ("hj05", "web/host.js", "        crc = instance.exports.crc32(crc, at, some.length) >>> 0;", "        crc = instance.exports.crc32(crc, at, some.length - 1) >>> 0;"),
    ("hj06", "web/host.js", "end.byteOffset + end.length === v.byteOffset", "end.byteOffset === v.byteOffset",
     "equivalent: a copy's reads follow on one another and never start where the last began, so no views are joined that should not be, and unjoined they hold the same bytes"),
    ("hj07", "web/host.js", "          for (const out of outputs) if (!out.closed) out.cut = true;\n", ""),
    ("hj08", "web/host.js", "          out.crc = x.crc32(out.crc, at, count) >>> 0;\n          out.size += count;", "          out.crc = x.crc32(out.crc, at, count) >>> 0;"),
    ("hj09", "web/host.js", "          out.crc = x.crc32(out.crc, at, count) >>> 0;\n", ""),
    ("hj10", "web/host.js", "stream === 0 ? 'out' : 'err'", "stream === 0 ? 'err' : 'out'"),
    ("hj11", "web/host.js", "      out.whole = out.closed && out.ok && !out.cut;", "      out.whole = out.closed && out.ok;"),
    ("hj12", "web/host.js", "      if (e instanceof Exit) status = e.status;", "      if (e instanceof Exit) status = 0;"),
    ("hj13", "web/host.js", "        out.closed = true;\n", ""),
    ("hj15", "web/host.js", "          if (last) m.set(got, shadow);\n", ""),
    # web/page.js: the page
    ("pj01", "web/page.js", "const bytes = (n) => `${n.toLocaleString('en')} byte${n === 1 ? '' : 's'}`;", "const bytes = (n) => `${n.toLocaleString('en')} byte${n === 0 ? '' : 's'}`;"),
    ("pj02", "web/page.js", "const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;", "const plural = (n, one, many) => `${n} ${n <= 1 ? one : many}`;",
     "equivalent: the page says a count in words only where it is 1 or more"),
    ("pj03", "web/page.js", "items.length < 2 ? items.join('')", "items.length < 3 ? items.join('')"),
    ("pj04", "web/page.js", "      if (input.instead && result.length) result[result.length - 1].names.push(input);", "      if (!input.instead && result.length) result[result.length - 1].names.push(input);"),
    ("pj05", "web/page.js", "      g.role = roles[i] || 'an input';", "      g.role = roles[i + 1] || 'an input';"),
    ("pj06", "web/page.js", "      const chosen = g.names.find((n) => n.file >= 0);", "      const chosen = g.names.find((n) => n.file > 0);"),
    ("pj07", "web/page.js", "chosen.limit > 0 && g.file.size > chosen.limit;", "chosen.limit > 0 && g.file.size >= chosen.limit;"),
    ("pj08", "web/page.js", "chosen.spellings.filter((s) => s !== chosen.file)", "chosen.spellings"),
    ("pj09", "web/page.js", "        problems.push(`${title} is missing`);\n", ""),
    ("pj10", "web/page.js", "          const exact = g.file.name === g.input.name;", "          const exact = g.file.name !== g.input.name;"),
    ("pj12", "web/page.js", "String(running || writing || $('convert-why').textContent !== '')", "String(running || writing)"),
    ("pj13", "web/page.js", "for (const id of ['choose', 'choose-folder', 'clear'])", "for (const id of ['choose', 'choose-folder'])"),
    ("pj15", "web/page.js", "          if (at + piece < f.size) next = read(at + piece);", "          if (at + piece < f.size) next = read(at);"),
    ("pj17", "web/page.js", "    for (const url of urls) URL.revokeObjectURL(url);\n", ""),
    ("pj18", "web/page.js", "      e.preventDefault();\n", ""),
    ("pj19", "web/page.js", "o.pieces.reduce((b, p) => new Blob([b, p], ", "o.pieces.reduce((b, p) => new Blob([p, b], "),
    ("pj20", "web/page.js", "    a.download = o.name;", "    a.download = o.name.toLowerCase();"),
    ("pj21", "web/page.js", "/^Creating (\\S+) from (\\S+):/gm", "/^Creating (\\S+) from (\\S+):/g"),
    ("pj22", "web/page.js", "        item.dataset.failed = 'yes';\n", ""),
    ("pj23", "web/page.js", "    const whole = result.outputs.filter((o) => o.whole);", "    const whole = result.outputs.filter((o) => o.size >= 0);"),
    ("pj24", "web/page.js", "a.textContent = result.status === 0 ? 'Download all (zip)' :", "a.textContent = result.status !== 0 ? 'Download all (zip)' :"),
    ("pj25", "web/page.js", "/^No pattern found in (\\S+):/gm", "/^No pattern found in (\\S+)$/gm"),
    ("pj27", "web/page.js", "g.file && g.file.size === 0).map((g) => g.input.shown)", "g.file && g.file.size === 1).map((g) => g.input.shown)"),
    ("pj28", "web/page.js", "String(Number($('status').dataset.runs || 0) + 1)", "String(Number($('status').dataset.runs || 0) + 0)"),
    ("pj29", "web/page.js", "new Blob([reportText], { type: 'text/plain' })", "new Blob([reportText], { type: 'text/html' })"),
    ("pj30", "web/page.js", "    running = false;\n    controls();\n    // The outcome", "    controls();\n    // The outcome"),
    ("pj31", "web/page.js", "          if (token !== runToken) return;\n", ""),
    ("pj32", "web/page.js", "            unread.push({ index: i, reason: e && e.name ? e.name : String(e) });\n", ""),
    ("pj33", "web/page.js", "        if (first >= f.pieces.length) return new Uint8Array(0);", "        if (first > f.pieces.length) return new Uint8Array(0);"),
    ("pj34", "web/page.js", "offset + count <= one.length || first + 1 === f.pieces.length", "offset + count <= one.length"),
    ("pj35", "web/page.js", "    for (const f of files) selection.set(f.name, f);", "    for (const f of files) if (!selection.has(f.name)) selection.set(f.name, f);"),
    ("pj38", "web/page.js", "    const errors = text('err').trim().replace(/\\s*\\r?\\n\\s*/g, ' ');", "    const errors = text('err').trim();"),
    ("pj39", "web/page.js", "const readSome = unread.length < wantedCount || unread.every(", "const readSome = unread.every("),
    ("pj40", "web/page.js", "      markFailed(errors);\n", ""),
    # the build
    ("cm01", "platform/dos/dos.cmake", "set(HIRESGEN_COM_LIMIT 8192)", "set(HIRESGEN_COM_LIMIT 81920)"),
    ("cm02", "platform/dos/check_size.cmake", "if(size GREATER LIMIT)", "if(size GREATER 65536)"),
    ("cm03", "CMakeLists.txt", "-Wl,--as-needed -Wl,-z,relro,-z,now)", "-Wl,--as-needed)"),
    ("cm04", "CMakeLists.txt", "hiresgen PROPERTIES POSITION_INDEPENDENT_CODE ON)", "hiresgen PROPERTIES POSITION_INDEPENDENT_CODE OFF)"),
    ("cm05", "CMakeLists.txt", "target_compile_options(hiresgen PRIVATE -fno-exceptions -fno-rtti)", "target_compile_options(hiresgen PRIVATE -fno-rtti)",
     "equivalent: main.cc throws and catches nothing: built with exceptions, the program links the same C library alone and runs the same"),
    ("cm06", "platform/web/web.cmake", "-z stack-size=65536", "-z stack-size=4096",
     "equivalent: the module's stack use is the same for every input, with no recursion and frames of fixed size, and its runs fit 4096 bytes"),
    ("cm07", "platform/dos/dos.cmake", "-mregparm=3 -freg-struct-return", "-freg-struct-return",
     "equivalent: no assembly takes its arguments in registers any more; the flag only makes the code smaller and faster, within the limit and the budget"),
    ("cm08", "cmake/require_all.cmake", "  if(\"$ENV{HIRESGEN_REQUIRE_ALL}\" STREQUAL \"1\")\n    message(FATAL_ERROR", "  if(\"$ENV{HIRESGEN_REQUIRE_ALL}\" STREQUAL \"2\")\n    message(FATAL_ERROR"),
    ("cm09", "cmake/check_test_record.cmake", "  if(NOT case MATCHES \" status=\\\"(run|fail)\\\"\")", "  if(NOT case MATCHES \" status=\\\"(run|fail|notrun)\\\"\")"),
    ("cm10", "cmake/unittest_groups.cmake", "SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION", "SKIP_REGULAR_EXPRESSION"),
    ("sm01", "sample/make_sample.cc", "for (int b = 0; b < 256; ++b) grb += static_cast<char>(b);", "for (int b = 0; b < 255; ++b) grb += static_cast<char>(b);",
     "equivalent: the programs are unchanged: only the sample's companion, whose bytes nothing states and every test's expectation is made from, loses one"),
    ("hs01", "harness/synthetic_inputs.h", "  return bytes + \"640x350)\" + '\\0';", "  return bytes + '\\0';",
     "equivalent: the programs are unchanged: only the synthetic setup's bytes past its last pattern go, and every test's expectation is made from them"),
]


def sh(command, cwd, timeout, log):
    """The command's status, or None when it ran out of time: it is then
    ended with everything it started, its own process group."""
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        p = subprocess.Popen(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            out.write(f"(ended after {timeout} s)\n")
            return None


def sync(here, src):
    """Copies the tree as it stands, tracked files and changes not yet committed."""
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=here, check=True,
                            capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        if not os.path.isfile(os.path.join(here, name)):
            continue
        with open(os.path.join(here, name), "rb") as f:
            data = f.read()
        target = os.path.join(src, name)
        if os.path.isfile(target) and open(target, "rb").read() == data:
            continue  # left as it is, so the build keeps what it made of it
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
        shutil.copymode(os.path.join(here, name), target)


# ctest's closing list: "  112 - Name  # GetParam() = x (Failed)".
FAILED = re.compile(r"^\s*\d+ - (\S+).*\(([^()]*)\)\s*$", re.M)


class Worker:
    def __init__(self, root, number, jobs, timeout):
        self.dir = os.path.join(root, f"w{number}")
        self.src = os.path.join(self.dir, "src")
        self.build = os.path.join(self.dir, "build")
        self.logs = os.path.join(self.dir, "logs")
        self.jobs = str(jobs)
        self.timeout = timeout
        os.makedirs(self.logs, exist_ok=True)

    def make(self, log):
        return sh(["cmake", "--build", self.build, "-j", self.jobs], self.src, 3600, log)

    def test(self, pattern, log, stop=True, wall=1800):
        """None if every test passed, else the failed tests: name -> how."""
        start = os.path.getsize(log) if os.path.exists(log) else 0
        command = ["ctest", "--test-dir", self.build, "-R", pattern, "-E", EXCLUDE, "-j", self.jobs,
                   "--timeout", str(self.timeout), "--output-on-failure", "--no-tests=error"]
        if stop:
            command.append("--stop-on-failure")
        status = sh(command, self.src, wall, log)
        with open(log) as f:
            f.seek(start)
            text = f.read()
        if status == 0:
            return None
        # ctest's own closing list, not one a test printed of its own tests.
        closing = text.rsplit("The following tests FAILED:", 1)
        failed = dict(FAILED.findall(closing[1])) if len(closing) == 2 else {}
        if status is None:
            failed["(the whole run)"] = "Timeout"
        return failed or {"(ctest)": f"status {status}"}

    def prepare(self, here, patterns):
        sync(here, self.src)
        log = os.path.join(self.logs, "unchanged.log")
        open(log, "w").close()
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            if sh(["cmake", "--preset", "default", "-B", self.build], self.src, 600, log) != 0:
                return "the scratch copy did not configure: see " + log
        if self.make(log) != 0:
            return "the scratch copy did not build unchanged: see " + log
        failed = self.test("." if "." in patterns else "|".join(f"({p})" for p in patterns), log, stop=False)
        if failed:
            return f"the tests fail on the unchanged copy ({', '.join(failed)}): see {log}"
        return None

    def run(self, row):
        mid, path, old, new = row[:4]
        file = os.path.join(self.src, path)
        original = open(file).read()
        log = os.path.join(self.logs, mid + ".log")
        open(log, "w").close()
        pattern, wall = SETS[test_set(path)], WALL[test_set(path)]
        try:
            with open(file, "w") as f:
                f.write(original.replace(old, new))
            if self.make(log) != 0:
                return "did not build", ""
            failed = self.test(pattern, log, wall=wall)
        finally:
            # Written back, not touched back: the next build must see it changed.
            with open(file, "w") as f:
                f.write(original)
        if failed is None:
            return "survived", ""
        real = {name: how for name, how in failed.items() if how != "Timeout"}
        if real:
            return "noticed", ",".join(sorted(real))[:200]
        # Only timeouts: they count once the unchanged copy passes the same tests.
        if self.make(log) != 0:
            return "timeout, unchanged did not build", ""
        named = [n for n in failed if not n.startswith("(")]
        again = self.test("^(" + "|".join(re.escape(n) for n in named) + ")$" if named else pattern, log, wall=wall)
        if again is None:
            return "noticed", "timeout: " + ",".join(sorted(failed))[:200]
        return "timeout, unchanged fails too", ",".join(sorted(again))[:200]


def folder(path):
    return os.path.dirname(path) + "/" if os.path.dirname(path) else "(top)"


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--scratch", default="/tmp/hiresgen-mutants")
    parser.add_argument("--only", default="", help="comma-separated ids")
    parser.add_argument("--file", default="", help="only mutants of files whose path holds this")
    parser.add_argument("--workers", type=int, default=5)
    parser.add_argument("--jobs", type=int, default=3, help="cores for each worker's build and tests")
    parser.add_argument("--timeout", type=int, default=120, help="seconds for a test without a limit of its own")
    parser.add_argument("--check", action="store_true", help="only check that each row's text occurs once")
    parser.add_argument("--resume", action="store_true",
                        help="keep the outcomes in DIR/progress.tsv of an earlier run, and run only the rest")
    args = parser.parse_args()
    ids = [m[0] for m in MUTANTS]
    if len(ids) != len(set(ids)):
        sys.exit("ids used twice: " + " ".join(sorted({i for i in ids if ids.count(i) > 1})))
    only = set(filter(None, args.only.split(",")))
    if only - set(ids):
        sys.exit("no such ids: " + " ".join(sorted(only - set(ids))))
    chosen = [m for m in MUTANTS if (not only or m[0] in only) and args.file in m[1]]
    bad = []
    for m in chosen:
        text = open(os.path.join(here, m[1])).read()
        if text.count(m[2]) != 1:
            bad.append(f"{m[0]}: the text to change occurs {text.count(m[2])} times in {m[1]}")
    if bad:
        sys.exit("\n".join(bad))
    if args.check:
        print(f"{len(chosen)} rows, each text once")
        return
    results = {}
    progress = os.path.join(args.scratch, "progress.tsv")
    if args.resume and os.path.exists(progress):
        rows = {m[0]: m for m in chosen}
        for line in open(progress):
            mid, _, outcome, detail = (line.rstrip("\n").split("\t") + [""])[:4]
            if mid in rows:
                results[mid] = (rows[mid], outcome, detail)
    elif os.path.exists(progress):
        os.remove(progress)
    to_run = [m for m in chosen if m[0] not in results]
    workers = [Worker(args.scratch, k, args.jobs, args.timeout) for k in range(min(args.workers, len(to_run)) or 1)]
    patterns = sorted({SETS[test_set(m[1])] for m in to_run}) or [SETS["posix"]]
    problems = [None] * len(workers)

    def prepare(k):
        problems[k] = workers[k].prepare(here, patterns)

    threads = [threading.Thread(target=prepare, args=(k,)) for k in range(len(workers))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if any(problems):
        sys.exit("\n".join(p for p in problems if p))
    todo = queue.Queue()
    for m in to_run:
        todo.put(m)
    lock = threading.Lock()

    def work(w):
        while True:
            try:
                m = todo.get_nowait()
            except queue.Empty:
                return
            began = time.time()
            outcome, detail = w.run(m)
            with lock:
                results[m[0]] = (m, outcome, detail)
                with open(progress, "a") as out:
                    out.write("\t".join([m[0], m[1], outcome, detail]) + "\n")
                mark = " (marked equivalent)" if len(m) > 4 else ""
                print(f"{m[0]}\t{m[1]}\t{outcome}{mark}\t{time.time() - began:.0f}s\t{detail}", flush=True)

    threads = [threading.Thread(target=work, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ordered = [results[m[0]] for m in chosen]
    with open(os.path.join(args.scratch, "results.tsv"), "w") as out:
        for m, outcome, detail in ordered:
            out.write("\t".join([m[0], m[1], test_set(m[1]), outcome, m[4] if len(m) > 4 else "", detail]) + "\n")
    by_folder = defaultdict(Counter)
    for m, outcome, _ in ordered:
        c = by_folder[folder(m[1])]
        c["written"] += 1
        if outcome == "did not build":
            c["did not build"] += 1
            continue
        c["built"] += 1
        if len(m) > 4:
            c["equivalent"] += 1
            if outcome == "noticed":
                c["equivalent but noticed"] += 1
        elif outcome == "noticed":
            c["noticed"] += 1
        elif outcome == "survived":
            c["survived"] += 1
        else:
            c["timeout, not counted"] += 1
    total = Counter()
    print("\nfolder: written, built, noticed, survived, equivalent, did not build")
    for name in sorted(by_folder):
        c = by_folder[name]
        total.update(c)
        print(f"{name}: {c['written']}, {c['built']}, {c['noticed']}, {c['survived']}, {c['equivalent']}, "
              f"{c['did not build']}" + (f"; {c['timeout, not counted']} timed out unchanged too"
                                         if c["timeout, not counted"] else ""))
    scored = total["noticed"] + total["survived"] + total["timeout, not counted"]
    print(f"all: {total['written']} written, {total['built']} built, {total['noticed']} noticed, "
          f"{total['survived']} survived, {total['equivalent']} equivalent, {total['did not build']} did not build")
    if scored:
        print(f"noticed: {100 * total['noticed'] / scored:.1f} % of the {scored} built mutants not marked equivalent")
    print("survivors:", " ".join(m[0] for m, outcome, _ in ordered if outcome == "survived" and len(m) == 4))
    wrong = [m[0] for m, outcome, _ in ordered if outcome == "noticed" and len(m) > 4]
    if wrong:
        print("marked equivalent but noticed:", " ".join(wrong))


if __name__ == "__main__":
    main()
