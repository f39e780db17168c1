#!/usr/bin/env python3
# Small changes (mutants) to the POSIX platform and the core, each built and
# run against the tests in a scratch copy of the tree, to find what the
# tests do not notice. The tree itself is never changed.
#
#   bench/mutants.py [--scratch DIR] [--only ID,ID...] [--file PART] [--jobs N]
#
# The scratch copy (default /tmp/hiresgen-mutants) is synced from this tree
# on every start and keeps its build, so a second run rebuilds little. Each
# mutant is noticed (a test fails), survived (all pass) or did not build;
# the table goes to DIR/results.tsv and a count by file to standard output.
import argparse
import os
import shutil
import subprocess
import sys
from collections import Counter, defaultdict

TESTS = "LinksTest|MountsTest|ProgramTest|FaultTest|Cases|RunTest|ConvertTest|Names|Messages|PatchSetTest"

# (id, file, text as it stands, text it becomes). The text must occur once.
MUTANTS = [
    # platform/posix/posix.cc
    ("p01", "platform/posix/posix.cc", "if (put < 0 && errno == EINTR) continue;", ""),
    ("p02", "platform/posix/posix.cc", "if (put <= 0) return false;", "if (put < 0) return false;"),
    ("p03", "platform/posix/posix.cc", "    bytes += put;\n", "\n"),
    ("p04", "platform/posix/posix.cc", "regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);", "regular = fstat(fd, &st) == 0;"),
    ("p05", "platform/posix/posix.cc", "fd <= STDERR_FILENO; ++fd", "fd < STDERR_FILENO; ++fd"),
    ("p06", "platform/posix/posix.cc", "if (fd == STDOUT_FILENO) out_closed = true;", ""),
    ("p07", "platform/posix/posix.cc", "fd == STDIN_FILENO ? O_RDONLY : O_WRONLY", "O_RDONLY"),
    ("p08", "platform/posix/posix.cc", "  signal(SIGPIPE, SIG_IGN);\n", "\n"),
    ("p09", "platform/posix/posix.cc", "for (u16 i = 0; i < output_count && count < most_names; ++i) names[count++] = outputs[i];", ""),
    ("p10", "platform/posix/posix.cc", "for (u16 i = 0; i < input_count && count < most_names; ++i) names[count++] = inputs[i];", ""),
    ("p11", "platform/posix/posix.cc", "if (err_regular) seen.err_into_input", "seen.err_into_input"),
    ("p12", "platform/posix/posix.cc", "if (out_regular && seen.out_into_input == nullptr)", "if (out_regular)"),
    ("p13", "platform/posix/posix.cc", "const char* path = e != nullptr ? e->name : name;", "const char* path = name;"),
    ("p14", "platform/posix/posix.cc", "::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);", "::open(path, O_RDONLY | O_CLOEXEC);"),
    ("p15", "platform/posix/posix.cc", "if (e != nullptr && e->type == DT_REG) return fd;", "if (e != nullptr && e->type != DT_DIR) return fd;"),
    ("p16", "platform/posix/posix.cc", "fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl", "fstat(fd, &st) != 0 || fcntl"),
    ("p17", "platform/posix/posix.cc", " || fcntl(fd, F_SETFL, 0) != 0) {", ") {"),
    ("p18", "platform/posix/posix.cc", "  if (e.type == DT_DIR) return false;\n", "\n"),
    ("p19", "platform/posix/posix.cc", "if (!posix::look(e)) return false;", "if (!posix::look(e)) return true;"),
    ("p20", "platform/posix/posix.cc", "if (e.gone) return true;", "if (e.gone) return false;"),
    ("p21", "platform/posix/posix.cc", "if (S_ISDIR(e.st.st_mode)) return false;", ""),
    ("p22", "platform/posix/posix.cc", "faccessat(AT_FDCWD, e.name, W_OK, 0)", "faccessat(AT_FDCWD, e.name, R_OK, 0)"),
    ("p23", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ELOOP || errno == ENOTDIR;"),
    ("p24", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ENOENT || errno == ENOTDIR;"),
    ("p25", "platform/posix/posix.cc", "return errno == ENOENT || errno == ELOOP || errno == ENOTDIR;", "return errno == ENOENT || errno == ELOOP;"),
    ("p26", "platform/posix/posix.cc", "return e.gone || posix::move_aside(e.name) || errno == ENOENT;", "return posix::move_aside(e.name) || errno == ENOENT;"),
    ("p27", "platform/posix/posix.cc", "return e.gone || posix::move_aside(e.name) || errno == ENOENT;", "return e.gone || posix::move_aside(e.name);"),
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
    ("p45", "platform/posix/posix.cc", "  output_failed = false;\n  return fd;", "  return fd;"),
    ("p46", "platform/posix/posix.cc", "  posix::drop_aside();\n  posix::each_spelling", "  posix::each_spelling"),
    ("p47", "platform/posix/posix.cc", "  posix::each_spelling(output_path, take_from_listing, nullptr);\n", ""),
    ("p48", "platform/posix/posix.cc", "  posix::add_entry(output_path);\n", ""),
    ("p49", "platform/posix/posix.cc", "  unlink(output_path);\n  posix::put_back();", "  posix::put_back();"),
    ("p50", "platform/posix/posix.cc", "  unlink(output_path);\n  posix::put_back();", "  unlink(output_path);"),
    ("p51", "platform/posix/posix.cc", "if (got >= 0) return static_cast<int>(got);", "if (got > 0) return static_cast<int>(got);"),
    ("p52", "platform/posix/posix.cc", "if (file == output) output_failed = true;", ""),
    ("p53", "platform/posix/posix.cc", "if (closed && !output_failed) {", "if (!output_failed) {"),
    ("p54", "platform/posix/posix.cc", "if (closed && !output_failed) {", "if (closed) {"),
    ("p55", "platform/posix/posix.cc", "  output = no_file;\n  if (closed", "  if (closed"),
    ("p56", "platform/posix/posix.cc", "  output = no_file;\n  drop_output();", "  drop_output();"),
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
    ("a14", "platform/posix/aside.cc", "if (errno != EEXIST) return false;", "if (errno == EEXIST) return false;"),
    ("a15", "platform/posix/aside.cc", "bool anything_aside() { return moved_count != 0; }", "bool anything_aside() { return moved_count == 0; }"),
    ("a16", "platform/posix/aside.cc", "const Moved& m = moved[--moved_count];", "const Moved& m = moved[moved_count - 1]; moved_count = 0;"),
    ("a17", "platform/posix/aside.cc", "    rename_new(m.to, m.from);\n", "    rename(m.to, m.from);\n"),
    ("a18", "platform/posix/aside.cc", "  moved_count = 0;\n  return dropped;", "  return dropped;"),
    ("a19", "platform/posix/aside.cc", "for (unsigned k = 0; k < moved_count; ++k)", "for (unsigned k = 0; k + 1 < moved_count; ++k)"),
    ("a20", "platform/posix/aside.cc", "if (moved_count == most_moved || length > NAME_MAX) return false;", "if (length > NAME_MAX) return false;"),
    ("a21", "platform/posix/aside.cc", "memcpy(name, \"HIRESGEN.~00\", 13);", "memcpy(name, \"HIRESGEN.~00\", 12);"),
    ("a22", "platform/posix/aside.cc", "    if (rename_new(name, m.to) == 0) {", "    if (rename(name, m.to) == 0) {"),
    # platform/posix/directory.cc
    ("d01", "platform/posix/directory.cc", "if (strcmp(e->name, name) == 0) return e;", "if (strcasecmp(e->name, name) == 0) return e;"),
    ("d02", "platform/posix/directory.cc", "  if (dir == nullptr) return false;\n  bool complete", "  if (dir == nullptr) return true;\n  bool complete"),
    ("d03", "platform/posix/directory.cc", "complete = errno == 0;", "complete = true;"),
    ("d04", "platform/posix/directory.cc", "if (strcmp(d->d_name, \".\") == 0 || strcmp(d->d_name, \"..\") == 0) continue;", ""),
    ("d05", "platform/posix/directory.cc", "if (S_ISREG(mode)) return DT_REG;", "if (S_ISREG(mode)) return DT_UNKNOWN;"),
    ("d06", "platform/posix/directory.cc", "if (S_ISDIR(mode)) return DT_DIR;", ""),
    ("d07", "platform/posix/directory.cc", "if (S_ISLNK(mode)) return DT_LNK;", "if (S_ISLNK(mode)) return DT_REG;"),
    ("d08", "platform/posix/directory.cc", "  if (find_exact(name) != nullptr) return;\n  struct stat st;", "  struct stat st;"),
    ("d09", "platform/posix/directory.cc", "if (errno != ENOENT) add(name, DT_UNKNOWN);", ""),
    ("d10", "platform/posix/directory.cc", "  e->st = st;\n  e->looked = true;\n", "  e->st = st;\n"),
    ("d11", "platform/posix/directory.cc", "if (read_directory()) return;", "read_directory();"),
    ("d12", "platform/posix/directory.cc", "if (!e->removed && names::better", "if (names::better"),
    ("d13", "platform/posix/directory.cc", "best != nullptr ? best->name : nullptr", "nullptr"),
    ("d14", "platform/posix/directory.cc", "return e != nullptr ? e->name : name;", "return name;"),
    ("d15", "platform/posix/directory.cc", "if (!e->removed && names::same_ignoring_case(e->name, name) && !visit(*e, context)) return false;", "if (!e->removed && names::same_ignoring_case(e->name, name)) visit(*e, context);"),
    ("d16", "platform/posix/directory.cc", "  if (e.looked) return true;\n", ""),
    ("d17", "platform/posix/directory.cc", "    if (errno != ENOENT) return false;\n    e.gone = true;", "    e.gone = true;"),
    ("d18", "platform/posix/directory.cc", "  e->removed = false;\n  e->type = DT_REG;", "  e->type = DT_REG;"),
    ("d19", "platform/posix/directory.cc", "if (e != nullptr) e->removed = true;", ""),
    ("d20", "platform/posix/directory.cc", "if (!e->removed && names::same_ignoring_case(e->name, name) && !visit", "if (names::same_ignoring_case(e->name, name) && !visit"),
    ("d21", "platform/posix/directory.cc", "  e->looked = false;\n  e->gone = false;\n}", "  e->gone = false;\n}"),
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
    ("i20", "platform/posix/input_files.cc", "    if (i.entry == nullptr) continue;\n", ""),
    ("i21", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens && !same_file(now, i.file))"),
    ("i22", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens != i.opens)"),
    ("i23", "platform/posix/input_files.cc", "if (opens != i.opens || (opens && !same_file(now, i.file)))", "if (opens != i.opens || (i.opens && !same_file(now, i.file)))"),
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
    ("r02", "run/run_all.cc", "if (out == nullptr) console::out(", "if (err != nullptr) console::out("),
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
    ("c01", "patch/convert.cc", "if (total < image_capacity) return Load::done;", "if (total <= image_capacity) return Load::done;"),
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
    ("k02", "console/console.cc", "if (used == sizeof text) flush();", "if (used + 1 == sizeof text) flush();"),
    ("k03", "console/console.cc", "p[1] == 's' && strings_used < 2", "p[1] == 's' && strings_used < 1"),
    ("k04", "console/console.cc", "digit < 10 ? '0' + digit", "digit <= 10 ? '0' + digit"),
    ("k05", "console/console.cc", "void reset() { lost = false; }", "void reset() {}"),
]


def sh(command, cwd, timeout, log):
    with open(log, "w") as out:
        try:
            return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return -1


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--scratch", default="/tmp/hiresgen-mutants")
    parser.add_argument("--only", default="", help="comma-separated ids")
    parser.add_argument("--file", default="", help="only mutants of files whose path holds this")
    parser.add_argument("--jobs", default="8")
    args = parser.parse_args()
    src = os.path.join(args.scratch, "src")
    build = os.path.join(args.scratch, "build")
    logs = os.path.join(args.scratch, "logs")
    os.makedirs(logs, exist_ok=True)
    # The tree as it stands, tracked files and changes not yet committed.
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
    chosen = [m for m in MUTANTS if (not args.only or m[0] in args.only.split(",")) and args.file in m[1]]
    for mid, path, old, new in chosen:
        text = open(os.path.join(src, path)).read()
        if text.count(old) != 1:
            sys.exit(f"{mid}: the text to change occurs {text.count(old)} times in {path}")
    build_cmd = ["cmake", "--build", build, "-j", args.jobs]
    test_cmd = ["ctest", "--test-dir", build, "-R", TESTS, "-j", args.jobs, "--timeout", "120"]
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        if sh(["cmake", "--preset", "default", "-B", build], src, 600, os.path.join(logs, "configure.log")) != 0:
            sys.exit("the scratch copy did not configure")
    if sh(build_cmd, src, 1800, os.path.join(logs, "build.log")) != 0:
        sys.exit("the scratch copy did not build unchanged")
    if sh(test_cmd, src, 1800, os.path.join(logs, "unchanged.log")) != 0:
        sys.exit("the tests fail on the unchanged copy: see " + os.path.join(logs, "unchanged.log"))
    results = []
    for mid, path, old, new in chosen:
        file = os.path.join(src, path)
        original = open(file).read()
        try:
            with open(file, "w") as f:
                f.write(original.replace(old, new))
            log = os.path.join(logs, mid + ".log")
            if sh(build_cmd, src, 1800, log) != 0:
                outcome = "did not build"
            else:
                outcome = "survived" if sh(test_cmd, src, 1800, log) == 0 else "noticed"
        finally:
            # Written back, not touched back: the next build must see it changed.
            with open(file, "w") as f:
                f.write(original)
        results.append((mid, path, outcome))
        print(f"{mid}\t{path}\t{outcome}", flush=True)
    with open(os.path.join(args.scratch, "results.tsv"), "w") as out:
        for r in results:
            out.write("\t".join(r) + "\n")
    by_file = defaultdict(Counter)
    for _, path, outcome in results:
        by_file[path][outcome] += 1
    for path in sorted(by_file):
        c = by_file[path]
        print(f"{path}: {c['noticed']} noticed, {c['survived']} survived, {c['did not build']} did not build")
    print("survivors:", " ".join(mid for mid, _, outcome in results if outcome == "survived"))


if __name__ == "__main__":
    main()
