// The whole conversion run: seven jobs in a fixed order.
#pragma once

// A companion file and the name it is copied to.
struct CopyJob {
  const char* source;
  const char* destination;
};

// Copies one file byte for byte, never over an input. status::ok on
// success, status::failed after a failure, which has been reported on
// standard error.
int copy_file(const CopyJob& job);

// The program's run. A command line that asks for the usage or the version
// has it printed and touches no file. Otherwise reads the directory's
// listing once, then runs the jobs in order and stops at the first that
// fails; later jobs are not run and what was written stays. status::ok
// when all succeeded and every report reached standard output, else
// status::failed.
int run_all();

