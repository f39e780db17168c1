# Sourced by the bench scripts once $build is set: checks that hyperfine and
# the build are there, and makes $scratch with run/ and copy/, removed at exit.
command -v hyperfine >/dev/null || { echo "$(basename "$0") needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
[ -x "$build/hiresgen" ] && [ -f "$build/sample/EGAHIRES.DRV" ] ||
  { echo "build the project first: $build/hiresgen or $build/sample is missing" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/run" "$scratch/copy"
