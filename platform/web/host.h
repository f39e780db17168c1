// What the page lends the module: the files it holds, the two console
// streams and the end of the run. Each is a function of the page's script,
// imported by name from "host".
#pragma once

#include "common/types.h"

namespace web {

extern "C" {

// Reads up to count bytes of the page's file from position: the number
// read, 0 at its end, -1 on a read error.
[[clang::import_module("host"), clang::import_name("read")]]
int host_read(int file, double position, u8* bytes, int count);

// Makes a new, empty output under name (length bytes, no terminator): its
// number, or -1.
[[clang::import_module("host"), clang::import_name("create")]]
int host_create(const char* name, int length);

// Appends count bytes to an output: 1, or 0 if they could not be kept.
[[clang::import_module("host"), clang::import_name("write")]]
int host_write(int file, const u8* bytes, int count);

// Ends an output: 1, or 0 if it does not hold every byte written to it.
[[clang::import_module("host"), clang::import_name("close")]]
int host_close(int file);

// Names an output the run made anew: it now stands under name (length
// bytes, no terminator); 1, or 0 if it cannot.
[[clang::import_module("host"), clang::import_name("rename")]]
int host_rename(int file, const char* name, int length);

// Gives up an output the run made: it is not made in full.
[[clang::import_module("host"), clang::import_name("remove")]]
void host_remove(int file);

// The number of bytes an output holds.
[[clang::import_module("host"), clang::import_name("length")]]
double host_length(int file);

// Shows count bytes on a console stream (0 standard output, 1 standard
// error): 1, or 0 if they could not be shown.
[[clang::import_module("host"), clang::import_name("console")]]
int host_console(int stream, const char* bytes, int count);

// Ends the run with the status; it never returns.
[[clang::import_module("host"), clang::import_name("exit"), noreturn]]
void host_exit(int status);

}  // extern "C"

}  // namespace web
