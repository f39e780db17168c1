"""The web page's figures: the module's and the page's sizes against their
aims, then for each browser engine (headless Chromium, Firefox ESR,
WebKitGTK's MiniBrowser, driven as the browser tests drive them) the time
from a press of Convert to the outputs on the page (the page's own clock,
from the click's handler to the last download link made) on the sample,
as a multiple of the POSIX program's whole run on the same files,
measured in the same run of this script, and beside the engine's
own read of those files (Blob.arrayBuffer() of each in the page); then
the same with a companion of 200 MB, and there the time the page takes at
the first press on "Download all (zip)", which makes the Blobs of the
downloads. Prints medians, which load swings less than means. An engine whose programs are missing is named and left
out.

    /usr/bin/python3 -B bench/web_page.py [BUILD_DIR] [RUNS] [ENGINE...]

With HIRESGEN_BENCH_EACH=1 it also prints each run's time, in order.
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import browsers  # noqa: E402

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
engines = sys.argv[3:] or list(browsers.ENGINES)
large_runs = 5
module, page = build / "hiresgen.wasm", build / "hiresgen.html"
print(f"module: {module.stat().st_size} bytes (aim: 16384 or fewer)")
print(f"page:   {page.stat().st_size} bytes (aim: 65536 or fewer)")

# The engine's read of every picked file, whole, in the page: milliseconds.
READ = """
const done = arguments[arguments.length - 1];
const files = [...window.hiresgenPicked];
const start = performance.now();
Promise.all(files.map((f) => f.arrayBuffer())).then(() => done(performance.now() - start), (e) => done(-1));"""

# The first press on the zip's link, which makes its Blob and every
# output's: milliseconds.
PRESS = """
const start = performance.now();
document.getElementById('zip').dispatchEvent(new Event('pointerdown'));
return performance.now() - start;"""

# Keeps the files of a pick where the read above finds them.
KEEP = """
document.getElementById('files').addEventListener('change', (e) => { window.hiresgenPicked = [...e.target.files]; }, true);"""


def posix_median(directory, count):
    times = []
    for _ in range(count):
        start = time.perf_counter()
        subprocess.run([str(build / "hiresgen")], cwd=directory, stdout=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1e3


def page_medians(browser, inputs, count):
    """Click to outputs, the engine's read and the first press on the zip's
    link, each a median of count, in ms."""
    browser.open(page.as_uri())
    browser.script(KEEP)
    browser.pick("files", inputs)
    deadline = time.monotonic() + 60
    while not browser.script("return document.getElementById('picked').textContent").startswith(f"{len(inputs)} files"):
        if time.monotonic() > deadline:
            raise RuntimeError("the pick never showed")
        time.sleep(0.02)
    clicks, reads, presses, first = [], [], [], None
    for _ in range(count):
        runs_before = int(browser.script("return Number(document.getElementById('status').dataset.runs || 0)"))
        browser.click("convert")
        while True:
            state = browser.script("const s = document.getElementById('status');"
                                   "return [Number(s.dataset.runs || 0), s.dataset.state, Number(s.dataset.ms)]")
            if state[0] == runs_before + 1:
                break
            time.sleep(0.002)
        if state[1] != "done":
            raise RuntimeError(f"a run ended {state[1]}")
        clicks.append(state[2])
        first = first if first is not None else state[2]
        presses.append(browser.script(PRESS))
        reads.append(browser.async_script(READ))
    if os.environ.get("HIRESGEN_BENCH_EACH"):
        print(" ".join(f"{c:.1f}" for c in clicks))
    return statistics.median(clicks), first, statistics.median(reads), statistics.median(presses)


scratch = pathlib.Path(tempfile.mkdtemp(prefix="hiresgen-web-bench-"))
rows = []
try:
    made = scratch / "sample"
    subprocess.run([str(build / "sample-maker" / "make_sample"), str(made)], check=True)
    sample = sorted(made.iterdir())
    run_dir = scratch / "run"
    run_dir.mkdir()
    for f in sample:
        shutil.copy(f, run_dir)
    large_dir = scratch / "large"
    large_dir.mkdir()
    for f in sample:
        shutil.copy(f, large_dir)
    block = os.urandom(1 << 20)
    with open(large_dir / "egahires.grb", "wb") as f:
        for _ in range(200):
            f.write(block)
    posix = posix_median(run_dir, runs)
    posix_large = posix_median(large_dir, large_runs)
    for engine in engines:
        browsers.find_programs(engine)
        names, packages = browsers.programs(engine)
        missing = [n for n in names if not os.environ.get(n)]
        if missing:
            print(f"{engine}: left out, {', '.join(missing)} not found (apt-get install {packages})")
            continue
        (scratch / engine).mkdir()
        browser = browsers.start(engine, scratch / engine)
        try:
            click, first, read, _ = page_medians(browser, sample, runs)
            large_click, _, large_read, press = page_medians(browser, [large_dir / f.name for f in sample], large_runs)
        finally:
            browser.quit()
        rows.append((engine, click, first, read, large_click, large_read, press))
finally:
    shutil.rmtree(scratch, ignore_errors=True)

print(f"POSIX program's whole run: sample {posix:.2f} ms (median of {runs}), "
      f"with a 200 MB egahires.grb {posix_large:.0f} ms (median of {large_runs})")
for engine, click, first, read, large_click, large_read, press in rows:
    print(f"{engine}: click to outputs on the sample {click:.1f} ms (median of {runs}; the first {first:.1f} ms), "
          f"{click / posix:.1f} times the POSIX program's whole run measured above (aim: 3 or less), "
          f"the engine's read of its files {read:.1f} ms")
    print(f"{engine}: with a 200 MB egahires.grb {large_click:.0f} ms (median of {large_runs}), the engine's read of the files "
          f"{large_read:.0f} ms, ratio {large_click / large_read:.2f} (aim: 2 or less); "
          f"the first press on the zip's link {press:.0f} ms")
