#!/bin/sh
# Takes doc/pictures/web-run.png: the browser test's sample group, which
# runs the built page on the sample in headless Chromium, saves the whole
# page after the run there. Needs a built tree (the page and the sample),
# chromium, chromium-driver and python3-selenium.
#
#   doc/pictures/web_run.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
[ -f "$build/hiresgen.html" ] || { echo "build the page first: cmake --build $build" >&2; exit 1; }
HIRESGEN_PICTURE=$here/web-run.png HIRESGEN=$build/hiresgen HIRESGEN_PAGE=$build/hiresgen.html \
  MAKE_SAMPLE=$build/sample-maker/make_sample CHROMIUM=$(command -v chromium) CHROMEDRIVER=$(command -v chromedriver) \
  /usr/bin/python3 -B "$here/../../tests/web/browser_test.py" Sample
echo "wrote $here/web-run.png"
