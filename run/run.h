// The whole conversion run: seven jobs in a fixed order.
#pragma once

// Copies one file byte for byte. 0 on success, 1 after a failure, which
// has been reported on standard error.
int copy_file(const char* source, const char* destination);

// Runs the jobs in order and stops at the first that fails: 0 when all
// succeeded, else 1. Later jobs are not run; what was written stays.
int run_all();
