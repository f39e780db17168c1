#!/bin/sh
# Fails when the program loads any shared library beyond the C library.
set -e
libraries=$(ldd "$1")
echo "$libraries"
others=$(echo "$libraries" | grep -vE 'linux-vdso\.so|libc\.so\.6|ld-linux' || true)
if [ -n "$others" ]; then
  echo "loads more than the C library:" >&2
  echo "$others" >&2
  exit 1
fi
