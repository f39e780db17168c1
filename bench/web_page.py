"""The web page's figures: the module's and the page's sizes against their
aims, and the time from a press of Convert to the outputs on the page (the
page's own clock, from the click's handler to the last download link
made), on the sample in headless Chromium, beside the POSIX program's whole
run on the same files; then both again with a companion of 200 MB. Prints medians, which load swings less than means.
Needs chromium, chromium-driver and python3-selenium.

    /usr/bin/python3 -B bench/web_page.py [BUILD_DIR] [RUNS]
"""

import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
module, page = build / "hiresgen.wasm", build / "hiresgen.html"
print(f"module: {module.stat().st_size} bytes (aim: 16384 or fewer)")
print(f"page:   {page.stat().st_size} bytes (aim: 65536 or fewer)")

scratch = tempfile.mkdtemp(prefix="hiresgen-web-bench-")
try:
    # A fresh sample from the build's generator: its files are the inputs.
    made = pathlib.Path(scratch) / "sample"
    subprocess.run([str(build / "sample-maker" / "make_sample"), str(made)], check=True)
    sample = sorted(made.iterdir())
    run_dir = pathlib.Path(scratch) / "run"
    run_dir.mkdir()
    for f in sample:
        shutil.copy(f, run_dir)
    posix = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([str(build / "hiresgen")], cwd=run_dir, stdout=subprocess.DEVNULL, check=True)
        posix.append(time.perf_counter() - start)

    os.environ["HOME"] = scratch
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for arg in ("--headless=new", "--no-sandbox", f"--user-data-dir={scratch}/profile", "--disable-gpu"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        driver.get(page.as_uri())
        driver.find_element(By.ID, "files").send_keys("\n".join(str(f) for f in sample))
        WebDriverWait(driver, 30).until(lambda d: "4 files picked" in d.find_element(By.ID, "found").text)
        page_ms = []
        for i in range(runs):
            driver.find_element(By.ID, "convert").click()
            WebDriverWait(driver, 30).until(
                lambda d: d.find_element(By.ID, "status").get_attribute("data-state") == "done")
            page_ms.append(float(driver.find_element(By.ID, "status").get_attribute("data-ms")))
            if i == 0:
                first = page_ms[0]
        # Then with a companion of 200 MB, a few runs each.
        large_dir = pathlib.Path(scratch) / "large"
        large_dir.mkdir()
        for f in sample:
            shutil.copy(f, large_dir)
        block = os.urandom(1 << 20)
        with open(large_dir / "egahires.grb", "wb") as f:
            for _ in range(200):
                f.write(block)
        large_inputs = [large_dir / f.name for f in sample]
        large_posix = []
        for _ in range(5):
            start = time.perf_counter()
            subprocess.run([str(build / "hiresgen")], cwd=large_dir, stdout=subprocess.DEVNULL, check=True)
            large_posix.append(time.perf_counter() - start)
        driver.get(page.as_uri())
        driver.find_element(By.ID, "files").send_keys("\n".join(str(f) for f in large_inputs))
        WebDriverWait(driver, 30).until(lambda d: "4 files picked" in d.find_element(By.ID, "found").text)
        large_ms = []
        for _ in range(5):
            driver.find_element(By.ID, "convert").click()
            WebDriverWait(driver, 300).until(
                lambda d: d.find_element(By.ID, "status").get_attribute("data-state") == "done")
            large_ms.append(float(driver.find_element(By.ID, "status").get_attribute("data-ms")))
    finally:
        driver.quit()
finally:
    shutil.rmtree(scratch, ignore_errors=True)

posix_ms = statistics.median(posix) * 1e3
click_ms = statistics.median(page_ms)
print(f"click to outputs in headless Chromium: median {click_ms:.1f} ms over {runs} runs (the first: {first:.1f} ms)")
print(f"POSIX program's whole run:             median {posix_ms:.2f} ms over {runs} runs")
print(f"ratio: {click_ms / posix_ms:.1f}")
print(f"with a 200 MB egahires.grb: click to outputs median {statistics.median(large_ms):.0f} ms, "
      f"POSIX run median {statistics.median(large_posix) * 1e3:.0f} ms (5 runs each)")
