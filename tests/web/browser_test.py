"""The page in a real browser (headless Chromium through its WebDriver),
driven as a user drives it, against the POSIX program on the same files.

Each case lays its files out in a scratch directory, runs the POSIX program
on a copy of it, then opens the page from file://, picks the files through
the file input, presses Convert, and takes the report from the page and
the outputs from its download links: the report must be the program's
standard output and error in their order, the page must show a failure
exactly when the program's exit status is one, and every download must be
the program's file, byte for byte, the zip's entries too. No case may make
a network request (the browser's performance log) or break the page's
Content-Security-Policy (its console log).

Run by CTest with HIRESGEN, HIRESGEN_PAGE, MAKE_SAMPLE, CHROMIUM and
CHROMEDRIVER set, one group (a class below) per test: "browser_test.py
Failures"; "browser_test.py --list" names every group, one a line. With
HIRESGEN_PICTURE set, the Sample group saves a picture of the page after
the sample's run there. Where Selenium, Chromium or its driver is missing
it says which and exits 77, which CTest reports as skipped; under
HIRESGEN_REQUIRE_ALL=1 it exits 1 instead.
"""

import ast
import base64
import hashlib
import importlib.util
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile


def groups():
    """Every class of this file that derives, here, from unittest.TestCase,
    read from the source, so that nothing below has to run."""
    cases, found = {"unittest.TestCase", "TestCase"}, []
    for node in ast.parse(pathlib.Path(__file__).read_text(encoding="utf-8")).body:
        if isinstance(node, ast.ClassDef) and any(ast.unparse(b) in cases for b in node.bases):
            cases.add(node.name)
            found.append(node.name)
    return found


if sys.argv[1:] == ["--list"]:
    print("\n".join(groups()))
    sys.exit(0)


def cannot_run(reason):
    if os.environ.get("HIRESGEN_REQUIRE_ALL") == "1":
        print(f"{reason} (HIRESGEN_REQUIRE_ALL=1)")
        sys.exit(1)
    print(reason)
    sys.exit(77)


if importlib.util.find_spec("selenium") is None:
    cannot_run("python3-selenium is not installed (apt-get install python3-selenium): the page is not tested")
for tool in ("CHROMIUM", "CHROMEDRIVER"):
    if not os.environ.get(tool) or not os.access(os.environ[tool], os.X_OK):
        cannot_run(f"{tool} names no program (apt-get install chromium chromium-driver): the page is not tested")

from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PROGRAM = os.path.abspath(os.environ["HIRESGEN"])
PAGE = pathlib.Path(os.environ["HIRESGEN_PAGE"]).resolve()
MAKE_SAMPLE = os.environ["MAKE_SAMPLE"]


def posix_run(directory):
    """The POSIX program in directory: its exit status, its two streams
    apart and in one pipe, and the files it made or replaced."""
    before = {p.name: p.read_bytes() for p in directory.iterdir()}
    both = subprocess.run([PROGRAM], cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    made = {p.name: p.read_bytes() for p in directory.iterdir()
            if p.name not in before or p.read_bytes() != before[p.name]}
    # Again over the same inputs, for each stream alone.
    for name in made:
        (directory / name).unlink()
    for name, data in before.items():
        (directory / name).write_bytes(data)
    apart = subprocess.run([PROGRAM], cwd=directory, capture_output=True)
    assert apart.returncode == both.returncode
    return {"status": both.returncode, "both": both.stdout.decode("latin-1"),
            "stdout": apart.stdout.decode("latin-1"), "stderr": apart.stderr.decode("latin-1"), "made": made}


class Page:
    """One headless Chromium on the page, with its own profile, home and
    download folder."""

    def __init__(self, scratch):
        self.scratch = pathlib.Path(scratch)
        home = self.scratch / "home"
        home.mkdir()
        os.environ["HOME"] = str(home)
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ["CHROMIUM"]
        for arg in ("--headless=new", "--no-sandbox", f"--user-data-dir={home / 'profile'}",
                    "--window-size=1000,1400", "--disable-gpu", "--no-first-run"):
            options.add_argument(arg)
        options.add_experimental_option("prefs", {"download.prompt_for_download": False,
                                                  "profile.default_content_setting_values.automatic_downloads": 1})
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(os.environ["CHROMEDRIVER"]), options=options)
        self.downloads = 0

    def quit(self):
        self.driver.quit()

    def open(self):
        self.driver.get(PAGE.as_uri())
        WebDriverWait(self.driver, 30).until(
            lambda d: d.execute_script("return document.querySelectorAll('#found li').length") == 5)

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def pick(self, paths, input_id="files"):
        if paths:
            self.element(input_id).send_keys("\n".join(str(p) for p in paths))

    def found(self):
        return [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#found li")]

    def wait_finished(self, seconds=120):
        WebDriverWait(self.driver, seconds).until(
            lambda d: self.element("status").get_attribute("data-state") in ("done", "failed"))

    def convert(self):
        self.element("convert").click()
        self.wait_finished()

    def result(self):
        return self.driver.execute_script("""
            const text = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent).join('');
            const s = document.getElementById('status');
            return {state: s.dataset.state, role: s.getAttribute('role'), status: s.textContent,
                    stdout: text('#report .out'), stderr: text('#report .err'),
                    both: document.getElementById('report').textContent,
                    links: [...document.querySelectorAll('#outputs a')].map((a) => a.download),
                    note: document.getElementById('outputs-note').textContent,
                    zip: !document.getElementById('zip-line').hidden};""")

    def download(self, link):
        """Clicks link and returns the file it downloads, from a fresh folder."""
        self.downloads += 1
        folder = self.scratch / f"downloads-{self.downloads}"
        folder.mkdir()
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(folder)})
        link.click()
        name = link.get_attribute("download")
        target = folder / name
        WebDriverWait(self.driver, 120).until(
            lambda d: target.exists() and not any(p.suffix == ".crdownload" for p in folder.iterdir()))
        return target

    def zipped_outputs(self):
        """Every output, by name, from the page's one zip, whose CRC-32s
        must hold."""
        with zipfile.ZipFile(self.download(self.element("zip"))) as z:
            assert z.testzip() is None, "a CRC-32 in the zip is wrong"
            return {i.filename: z.read(i) for i in z.infolist()}

    def outputs(self):
        """Every output's download, by name, taken through its link."""
        links = self.driver.find_elements(By.CSS_SELECTOR, "#outputs a")
        return {link.get_attribute("download"): self.download(link).read_bytes() for link in links}

    def requests(self):
        """The URL of every request the browser's performance log shows."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                urls.append(message["params"].get("request", {}).get("url") or message["params"].get("url"))
        return urls

    def console_problems(self):
        return [e["message"] for e in self.driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]


class PageCase:
    """A browser for the group, and a scratch directory for each case: the
    groups below are each this and a unittest.TestCase."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="hiresgen-page-")
        cls.page = Page(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        cls.page.quit()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def layout(self, name, files):
        """Two copies of files (name: bytes): one for the POSIX program, one
        for the browser to pick from."""
        posix = pathlib.Path(self.scratch) / name / "posix"
        picked = pathlib.Path(self.scratch) / name / "picked"
        for d in (posix, picked):
            d.mkdir(parents=True)
            for file, data in files.items():
                (d / file).write_bytes(data)
        return posix, picked

    def assertPageIsProgram(self, expected, result, outputs, what):
        self.assertEqual(result["both"], expected["both"], f"{what}: the report")
        self.assertEqual(result["stdout"], expected["stdout"], f"{what}: standard output")
        self.assertEqual(result["stderr"], expected["stderr"], f"{what}: standard error")
        self.assertEqual(result["state"], "done" if expected["status"] == 0 else "failed", f"{what}: the state")
        if expected["status"] != 0:
            self.assertEqual(result["role"], "alert", f"{what}: a failure is announced")
            self.assertIn(f"exit status {expected['status']}", result["status"])
            for line in expected["stderr"].splitlines():
                self.assertIn(line.strip(), result["status"], f"{what}: the failure in the program's words")
            self.assertNotIn("Done", result["status"])
        self.assertEqual(sorted(outputs), sorted(expected["made"]), f"{what}: the files offered")
        for name, data in outputs.items():
            self.assertEqual(data, expected["made"][name], f"{what}: {name} differs from the POSIX program's")

    def assertNoRequest(self):
        # The page itself, what it makes in memory, and the browser's own
        # pages (its download bubble): anything else is a request.
        own = PAGE.as_uri()
        inside = ("blob:", "data:", "chrome:", "chrome-untrusted:", "devtools:", "about:")
        others = [u for u in self.page.requests() if u != own and not u.startswith(inside)]
        self.assertEqual(others, [], "the page made network requests")
        self.assertEqual(self.page.console_problems(), [], "the console shows problems")


_sample = {}


def sample_files():
    """The inputs of a fresh sample from the build's generator, by name: a
    copy of the one the run made first."""
    if not _sample:
        with tempfile.TemporaryDirectory(prefix="hiresgen-sample-") as made:
            subprocess.run([MAKE_SAMPLE, made], check=True)
            _sample.update({p.name: p.read_bytes() for p in pathlib.Path(made).iterdir()})
    return dict(_sample)


class Sample(PageCase, unittest.TestCase):
    def test_sample_from_a_folder_and_as_files(self):
        files = sample_files()
        posix, picked = self.layout("sample", files)
        expected = posix_run(posix)
        self.assertEqual(expected["status"], 0)
        for how in ("folder", "files"):
            self.page.open()
            if how == "folder":
                (picked / "sub").mkdir(exist_ok=True)
                (picked / "sub" / "EGAHIRES.DRV").write_bytes(b"in a subfolder, never read")
                self.page.pick([picked], "folder")
            else:
                self.page.pick([picked / n for n in files])
            found = self.page.found()
            for line, name in zip(found, ["EGAHIRES.DRV", "SETUP.EXE", "EGAHIRES.GRB", "EGAHIRES.LGO"]):
                self.assertTrue(line.startswith(name) and "found as" in line, found)
            if how == "folder":
                self.assertIn("1 in subfolders left out", found[4])
            self.page.convert()
            result = self.page.result()
            outputs = self.page.outputs()
            self.assertPageIsProgram(expected, result, outputs, f"the sample as {how}")
            self.assertTrue(result["zip"])
            self.assertEqual(self.page.zipped_outputs(), expected["made"])
            report = self.page.download(self.page.element("report-save"))
            self.assertEqual(report.read_bytes().decode("latin-1"), expected["both"])
        # The picked files were only read.
        for name, data in sample_files().items():
            self.assertEqual((picked / name).read_bytes(), data)
        self.assertNoRequest()
        picture = os.environ.get("HIRESGEN_PICTURE")
        if picture:
            # The whole page, as tall as it is.
            driver = self.page.driver
            driver.set_window_size(800, 1000)
            height = driver.execute_script("return document.documentElement.scrollHeight")
            driver.set_window_size(800, height + driver.execute_script("return window.outerHeight - window.innerHeight"))
            driver.save_screenshot(picture)

    def test_dropped_files(self):
        """A drop of the sample's files anywhere on the page, as a drop of
        files that are not a folder arrives."""
        posix, _ = self.layout("dropped", sample_files())
        expected = posix_run(posix)
        self.page.open()
        files = {n: base64.b64encode(d).decode() for n, d in sample_files().items()}
        self.page.driver.execute_script("""
            const t = new DataTransfer();
            for (const [name, data] of Object.entries(arguments[0]))
              t.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));""", files)
        WebDriverWait(self.page.driver, 30).until(lambda d: "4 files picked" in self.page.found()[4])
        self.page.convert()
        self.assertPageIsProgram(expected, self.page.result(), self.page.outputs(), "the dropped sample")
        self.assertNoRequest()


class Failures(PageCase, unittest.TestCase):
    """The table of failures, and the cases near them that succeed."""

    def cases(self):
        files = sample_files()
        drv = files.pop("EGAHIRES.DRV")
        without = lambda name: {n: d for n, d in sample_files().items() if n != name}
        return {
            "no driver": files,
            "only the .EXE": dict(files, **{"EGAHIRES.EXE": drv}),
            "a setup over 40000 bytes": dict(sample_files(), **{"setup.exe": b"\x90" * 40001}),
            "a setup of 40000 bytes": dict(sample_files(), **{"setup.exe": b"\x90" * 40000}),
            "two spellings of an input": dict(sample_files(), **{"egahires.drv": b"the later spelling in byte order"}),
            "a missing companion": without("egahires.lgo"),
            "no setup": without("setup.exe"),
            "an empty selection": {},
        }

    def test_each_case_as_the_program(self):
        for what, files in self.cases().items():
            with self.subTest(what):
                posix, picked = self.layout(what, files)
                expected = posix_run(posix)
                self.page.open()
                self.page.pick(sorted(picked.iterdir()))
                self.page.convert()
                result = self.page.result()
                self.assertPageIsProgram(expected, result, self.page.outputs(), what)
                if expected["status"] != 0 and expected["made"]:
                    self.assertIn("Made before the failure", result["note"])
        self.assertNoRequest()

    def test_a_second_run_of_one_selection(self):
        """Convert twice over one selection: each run starts afresh, as a
        run over the same directory's inputs. The first run's outputs are
        taken from its zip: Chromium holds back a page's downloads past
        about ten."""
        posix, picked = self.layout("twice", sample_files())
        expected = posix_run(posix)
        self.page.open()
        self.page.pick(sorted(picked.iterdir()))
        self.page.convert()
        self.assertPageIsProgram(expected, self.page.result(), self.page.zipped_outputs(), "a first run")
        self.page.convert()
        self.assertPageIsProgram(expected, self.page.result(), self.page.outputs(), "a second run")


class Usability(PageCase, unittest.TestCase):
    def test_keyboard_labels_and_a_phone_screen(self):
        self.page.open()
        driver = self.page.driver
        unlabelled = driver.execute_script("""
            return [...document.querySelectorAll('input, button, a[href], pre, ul')].filter((e) => {
              const name = (e.labels && [...e.labels].map((l) => l.textContent).join('')) ||
                           e.getAttribute('aria-labelledby') || e.textContent;
              return !name.trim();
            }).map((e) => e.outerHTML);""")
        self.assertEqual(unlabelled, [])
        posix, picked = self.layout("keyboard", sample_files())
        expected = posix_run(posix)
        self.page.pick(sorted(picked.iterdir()))
        # Tab from the top of the page to Convert, and press Enter.
        keys = lambda key: ActionChains(driver).send_keys(key).perform()
        driver.execute_script("document.activeElement && document.activeElement.blur()")
        order = []
        for _ in range(10):
            keys(Keys.TAB)
            order.append(driver.switch_to.active_element.get_attribute("id"))
            if order[-1] == "convert":
                break
        self.assertEqual(order, ["files", "folder", "clear", "convert"])
        keys(Keys.ENTER)
        self.page.wait_finished()
        result = self.page.result()
        self.assertEqual(result["both"], expected["both"])
        # The report, its saving and then every download are reached by the keyboard too.
        reached = []
        for _ in range(10):
            keys(Keys.TAB)
            reached.append(driver.switch_to.active_element.get_attribute("id") or
                           driver.switch_to.active_element.get_attribute("download"))
        self.assertEqual(reached, ["report", "report-save", "VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb",
                                   "vgahires.lgo", "vesa800.grb", "vesa800.lgo", "zip"])
        # A phone-sized screen: nothing wider than the screen.
        driver.set_window_size(360, 740)
        widths = driver.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
        self.assertLessEqual(widths[0], widths[1], "the page is wider than a phone's screen")
        self.assertNoRequest()


    def test_served_by_a_static_host(self):
        """The same page from a web server: the page itself is its one
        request."""
        import functools
        import http.server
        import threading
        served = pathlib.Path(self.scratch) / "served"
        served.mkdir()
        shutil.copy(PAGE, served / "index.html")
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(served))
        handler.log_message = lambda *args: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
            posix, picked = self.layout("served", sample_files())
            expected = posix_run(posix)
            self.page.driver.get_log("performance")  # what came before
            self.page.driver.get(url)
            WebDriverWait(self.page.driver, 30).until(
                lambda d: d.execute_script("return document.querySelectorAll('#found li').length") == 5)
            self.page.pick(sorted(picked.iterdir()))
            self.page.convert()
            self.assertPageIsProgram(expected, self.page.result(), self.page.outputs(), "the served page")
            inside = ("blob:", "data:", "chrome:", "chrome-untrusted:", "devtools:", "about:")
            self.assertEqual([u for u in self.page.requests() if not u.startswith(inside)], [url])
            self.assertEqual(self.page.console_problems(), [])
        finally:
            server.shutdown()
            server.server_close()


class Large(PageCase, unittest.TestCase):
    def test_a_200_mb_companion(self):
        """A companion of 200 MB is copied twice through the module, a block
        at a time, while the page keeps answering."""
        block = os.urandom(1 << 20)
        files = sample_files()
        posix, picked = self.layout("large", {n: d for n, d in files.items() if n != "egahires.grb"})
        with open(picked / "egahires.grb", "wb") as f:
            for _ in range(200):
                f.write(block)
        digest = hashlib.sha256(block * 200).hexdigest()
        # The program's report is the sample's: a companion's bytes are copied, never read for patterns.
        (posix / "egahires.grb").write_bytes(files["egahires.grb"])
        expected = posix_run(posix)
        self.page.open()
        self.page.pick(sorted(picked.iterdir()))
        self.page.element("convert").click()
        # The page answers while the run goes on: a script run on it sees
        # the run not yet done, with the status telling how much was read.
        # A page frozen by the run would answer only once it was done.
        WebDriverWait(self.page.driver, 120, poll_frequency=0.02).until(
            lambda d: d.execute_script("const s = document.getElementById('status');"
                                       "return s.dataset.state === 'running' && s.textContent.includes('MB read');"))
        self.page.wait_finished(300)
        result = self.page.result()
        self.assertEqual(result["both"], expected["both"])
        self.assertEqual(result["state"], "done")
        for link in self.page.driver.find_elements(By.CSS_SELECTOR, "#outputs a"):
            name = link.get_attribute("download")
            if name in ("vgahires.grb", "vesa800.grb"):
                got = self.page.download(link)
                with open(got, "rb") as f:
                    self.assertEqual(hashlib.file_digest(f, "sha256").hexdigest() if hasattr(hashlib, "file_digest")
                                     else hashlib.sha256(f.read()).hexdigest(), digest, name)
                got.unlink()
            else:
                self.assertEqual(self.page.download(link).read_bytes(), expected["made"][name], name)
        self.assertNoRequest()


if __name__ == "__main__":
    # A group that --list misses would never be registered, so never run.
    unlisted = sorted({name for name, value in list(globals().items())
                       if isinstance(value, type) and issubclass(value, unittest.TestCase)
                       and value is not unittest.TestCase} - set(groups()))
    if unlisted:
        print(f"--list does not name {', '.join(unlisted)}: CTest would not run them")
        sys.exit(1)
    unittest.main(verbosity=2)
