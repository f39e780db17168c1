"""The page in a real browser, driven as a user drives it, against the
POSIX program on the same files; the same table in each engine: headless
Chromium (chromedriver), Firefox ESR (Marionette) and WebKitGTK's
MiniBrowser (WebKitWebDriver, on an X display of its own).

Each case lays its files out in a scratch directory, runs the POSIX program
on a copy of it, then opens the page from file://, picks the files through
the file input, presses Convert, and reads the page's state in one script
call once the run has finished: the report must be the program's standard
output and error in their order, the page's state (done, warning, failed)
must be the program's outcome, and every file offered must be the
program's, byte for byte, the zip's entries too. The files offered are
read back from the very Blobs the page's links download (the test notes
each Blob the page makes), and Chromium also downloads the zip for real.
No case may make a network request or break the page's
Content-Security-Policy: Chromium's performance and console logs say so;
in the other engines the page's own resource timing, and the policy's
violation events, which the test listens for.

Run by CTest with HIRESGEN, HIRESGEN_PAGE, MAKE_SAMPLE, HIRESGEN_ENGINE
and the engine's programs set (CHROMIUM and CHROMEDRIVER; FIREFOX;
MINIBROWSER, WEBKITWEBDRIVER and XVFB), one group (a class below) per
test: "browser_test.py Failures"; "browser_test.py --list" names every
group, one a line. With HIRESGEN_PICTURE set, the Sample group saves a
picture of the page after the sample's run there. Where a program is
missing it says which and exits 77, which CTest reports as skipped; under
HIRESGEN_REQUIRE_ALL=1 it exits 1 instead. A row that an engine's driver
cannot drive says so on standard error.

The cases, each from file://, through the file input and the buttons: the
sample picked as files and as a folder (with a subfolder it must pass over;
neither Marionette nor WebKitWebDriver can give a file input a folder, which
the test says), with the page's clock set to 2027-01-02 13:45:47 and
1979-12-31 23:59:59 and each zip entry's date and time checked (1980-01-01
00:00 for the second), its zip (entries, CRC-32s, both counts of the end
record), its saved report, every download's name and type; the sample
dropped on the page; Convert disabled, with the reason naming what the
program's refusal names, for no driver, a setup or driver over 40000 bytes,
a missing companion, no setup and nothing picked; runs as the program's for
only the .EXE, a setup of 40000 bytes beside an unread file, two spellings
(the list naming the file read and why), no pattern in the driver and empty
inputs (the warning state, naming the unchanged copies), a one-byte
companion; a companion removed after the pick, which the browser will not
read, failing as the program's read error with the cut copy left out; a
second run of one selection; labelled controls, the whole run by keyboard
alone with focus moving to the outcome and the zip first, no scrolling
sideways on a 360-pixel screen, a wrapped report, sizes that follow the
reader's font size; the page served by a local web server; and a 200 MB
companion whose reads the test holds and lets go one at a time, the page
answering between them with the share read and the selection locked. No test
waits on a time: each waits for a state, with a deadline only for a state
that never comes.
"""

import base64
import hashlib
import importlib.util
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from unittest_groups import answer_list, cannot_run, main  # noqa: E402

answer_list(__file__)

import browsers  # noqa: E402

ENGINE = os.environ.get("HIRESGEN_ENGINE", "chromium")
if ENGINE not in browsers.ENGINES:
    cannot_run(f"HIRESGEN_ENGINE={ENGINE} names no engine of {', '.join(browsers.ENGINES)}")
if ENGINE != "firefox" and importlib.util.find_spec("selenium") is None:
    cannot_run("python3-selenium is not installed (apt-get install python3-selenium): the page is not tested")
browsers.find_programs(ENGINE)
names, packages = browsers.programs(ENGINE)
for tool in names:
    if not os.environ.get(tool) or not os.access(os.environ[tool], os.X_OK):
        cannot_run(f"{tool} names no program (apt-get install {packages}): the page is not tested in {ENGINE}")

PROGRAM = os.path.abspath(os.environ["HIRESGEN"])
PAGE = pathlib.Path(os.environ["HIRESGEN_PAGE"]).resolve()
MAKE_SAMPLE = os.environ["MAKE_SAMPLE"]
OUTPUTS = ["VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe", "vgahires.grb", "vgahires.lgo", "vesa800.grb", "vesa800.lgo"]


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


# Notes every Blob the page makes, by its URL, and every error and policy
# violation: run on the page once it has loaded, before any pick.
WATCH = """
if (!window.hiresgenTest) {
  const made = new Map(), problems = [];
  const create = URL.createObjectURL;
  URL.createObjectURL = function (blob) { const url = create.call(URL, blob); made.set(url, blob); return url; };
  addEventListener('error', (e) => problems.push(`error: ${e.message}`));
  addEventListener('unhandledrejection', (e) => problems.push(`rejection: ${e.reason}`));
  document.addEventListener('securitypolicyviolation', (e) => problems.push(`policy: ${e.violatedDirective} ${e.blockedURI}`));
  window.hiresgenTest = { made, problems };
}"""

# The whole page's state, in one call; with arguments[0] true each
# download link is pressed first, as a user's press makes its Blob. In
# WebKit a press lets the page's pending work run, so a run that ends
# during the presses has its links pressed again.
STATE = """
const $ = (id) => document.getElementById(id);
const press = () => {
  const runs = $('status').dataset.runs;
  for (const a of document.querySelectorAll('#outputs a, #zip')) a.dispatchEvent(new Event('pointerdown'));
  return runs === $('status').dataset.runs;
};
if (arguments[0]) while (!press());
const text = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent).join('');
const blob = (href) => { const b = window.hiresgenTest && window.hiresgenTest.made.get(href); return b ? {type: b.type, size: b.size} : null; };
const s = $('status');
return {
  picked: $('picked').textContent,
  found: [...document.querySelectorAll('#found li')].map((li) => ({name: li.dataset.name, found: li.dataset.found,
                                                                   failed: li.dataset.failed || null, text: li.textContent})),
  convert: $('convert').getAttribute('aria-disabled') !== 'true', why: $('convert-why').textContent,
  disabled: ['choose', 'choose-folder', 'clear'].filter((id) => $(id).disabled),
  state: s.dataset.state, role: s.getAttribute('role'), status: s.textContent, runs: Number(s.dataset.runs || 0),
  ms: Number(s.dataset.ms || 0), share: $('share').hidden ? null : $('share').textContent, stop: !$('stop').hidden,
  busy: !$('busy').hidden, again: $('pick-again') && $('pick-again').textContent, reportTab: $('report').hasAttribute('tabindex'),
  stdout: text('#report .out'), stderr: text('#report .err'), both: $('report').textContent,
  outputs: [...document.querySelectorAll('#outputs li')].map((li) => {
    const a = li.querySelector('a');
    return {text: li.textContent, href: a && a.href, download: a && a.download, blob: a && blob(a.href)};
  }),
  note: $('outputs-note').textContent,
  zip: $('zip-line').hidden ? null : {text: $('zip').textContent, href: $('zip').href, download: $('zip').download, blob: blob($('zip').href),
                                     minor: $('zip').className === 'minor'},
  report: $('report-line').hidden ? null : {href: $('report-save').href, download: $('report-save').download, blob: blob($('report-save').href)},
  folder: $('folder-part').hidden ? null : {button: !$('write').hidden, note: $('folder-note').textContent,
    ask: $('ask').hidden ? null : $('ask-text').textContent, state: $('written').dataset.state || null,
    written: $('written').textContent,
    items: [...document.querySelectorAll('#written li')].map((li) => [li.dataset.name, li.dataset.outcome])},
  active: document.activeElement && (document.activeElement.id || document.activeElement.download || document.activeElement.tagName),
  problems: window.hiresgenTest ? window.hiresgenTest.problems : null,
  resources: performance.getEntriesByType('resource').map((e) => e.name),
};"""

# A Blob the page made, by its URL: its bytes as base64, or with digest its SHA-256.
READ_BLOB = """
const done = arguments[arguments.length - 1];
const blob = window.hiresgenTest.made.get(arguments[0]);
if (arguments[1]) {
  blob.arrayBuffer().then((b) => crypto.subtle.digest('SHA-256', b))
    .then((d) => done([...new Uint8Array(d)].map((x) => x.toString(16).padStart(2, '0')).join('')), (e) => done('failed: ' + e));
} else {
  const r = new FileReader();
  r.onload = () => done(r.result.slice(r.result.indexOf(',') + 1));
  r.onerror = () => done(null);
  r.readAsDataURL(blob);
}"""


class PageCase:
    """A browser for the group, and a scratch directory for each case: the
    groups below are each this and a unittest.TestCase."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = pathlib.Path(tempfile.mkdtemp(prefix=f"hiresgen-page-{ENGINE}-"))
        cls.browser = browsers.start(ENGINE, cls.scratch)
        cls.downloads = 0

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def cannot(self, what):
        """Whether the engine's driver cannot drive what; if so, says so."""
        reason = self.browser.cannot.get(what)
        if reason:
            print(f"\n{ENGINE}: not driven here, {what}: {reason}", file=sys.stderr)
        return reason is not None

    def layout(self, name, files):
        """Two copies of files (name: bytes): one for the POSIX program, one
        for the browser to pick from."""
        posix, picked = self.scratch / name / "posix", self.scratch / name / "picked"
        for d in (posix, picked):
            d.mkdir(parents=True)
            for file, data in files.items():
                (d / file).write_bytes(data)
        return posix, picked

    def open(self, url=None):
        self.browser.open(url or PAGE.as_uri())
        self.browser.script(WATCH)
        self.wait(lambda s: len(s["found"]) == 4, "the page to start")

    def state(self, press=True):
        return self.browser.script(STATE, press)

    def serve_for_a_folder(self):
        """The page over http from 127.0.0.1, where the browser-private folder
        the folder rows write into is given; None in WebKit, which gives a
        page no folder to write (its one sentence is checked elsewhere)."""
        if ENGINE == "webkit":
            print("\nwebkit: not driven here, writing a folder: WebKitGTK gives a page no folder to write", file=sys.stderr)
            return None
        url, _, server = serve(self.scratch)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return url

    def tabs_to_convert(self):
        """What takes the focus, Tab by Tab from the top of the page, up to Convert.

        The walk starts from a focused mark laid before everything else, as
        a blur() alone leaves Firefox's next Tab to follow the element that
        had the focus, and the mark goes at the first Tab."""
        self.browser.script("""const mark = document.createElement('span');
            mark.tabIndex = -1;
            mark.addEventListener('blur', () => mark.remove());
            document.body.prepend(mark);
            mark.focus();
            window.scrollTo(0, 0);""")
        order = []
        for _ in range(10):
            self.browser.press(browsers.TAB)
            order.append(self.state()["active"])
            if order[-1] == "convert":
                break
        return [a for a in order if a != "BODY"]

    def wait(self, ready, what, seconds=300, press=True):
        """The page's state once ready(state) holds; the deadline is only
        for a page that never gets there."""
        deadline = time.monotonic() + seconds
        while True:
            state = self.state(press)
            if ready(state):
                return state
            self.assertEqual(state["problems"], [], f"the page failed while waiting for {what}")
            if time.monotonic() > deadline:
                self.fail(f"waited in vain for {what}: {state}")
            time.sleep(0.02)

    def pick(self, paths, count, input_id="files"):
        self.browser.pick(input_id, paths)
        return self.wait(lambda s: s["picked"].startswith(f"{count} file"), f"{count} files picked")

    def convert(self, press=True):
        runs = self.state()["runs"]
        self.browser.click("convert")
        return self.wait(lambda s: s["runs"] == runs + 1, "the run's end", press=press)

    def blob(self, href, digest=False):
        got = self.browser.async_script(READ_BLOB, href, digest)
        self.assertIsNotNone(got, f"the page's Blob {href} could not be read")
        return got if digest else base64.b64decode(got)

    def offered(self, state):
        """Every output the page offers for download, by name."""
        return {o["download"]: self.blob(o["href"]) for o in state["outputs"] if o["href"]}

    def zipped(self, state):
        """Every entry of the page's zip, by name, after the zip's own checks:
        each CRC-32, both entry counts of its end record and each entry's
        time, which must be the page's clock at the run."""
        data = self.blob(state["zip"]["href"])
        path = self.scratch / f"zip-{self.id()}-{state['runs']}.zip"
        path.write_bytes(data)
        with zipfile.ZipFile(path) as z:
            self.assertIsNone(z.testzip(), "a CRC-32 in the zip is wrong")
            entries = z.infolist()
            this_disk, total = struct.unpack("<HH", data[-22 + 8:-22 + 12])
            self.assertEqual((this_disk, total), (len(entries), len(entries)), "the end record's counts")
            return {i.filename: z.read(i) for i in entries}, {i.date_time for i in entries}

    def clock(self, *when):
        """Sets the page's clock: a Date made with no arguments is when
        (year, month from 1, day, hours, minutes, seconds, local time)."""
        self.browser.script("""
            const [y, m, d, h, mi, s] = arguments[0];
            const Real = window.hiresgenRealDate || Date;
            window.hiresgenRealDate = Real;
            window.Date = class extends Real { constructor(...a) { if (a.length) super(...a); else super(y, m - 1, d, h, mi, s); } };""",
                            list(when))

    def download(self, id_):
        """Chromium alone: clicks the link and returns the file the browser
        saved, from a fresh folder."""
        self.__class__.downloads += 1
        folder = self.scratch / f"downloads-{self.downloads}"
        folder.mkdir()
        driver = self.browser.driver
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(folder)})
        self.browser.click(id_)
        target = folder / self.state()["zip"]["download"] if id_ == "zip" else folder / self.state()["report"]["download"]
        deadline = time.monotonic() + 120
        while not (target.exists() and not any(p.suffix == ".crdownload" for p in folder.iterdir())):
            if time.monotonic() > deadline:
                self.fail(f"{target.name} was never saved")
            time.sleep(0.05)
        return target.read_bytes()

    def assertPageIsProgram(self, expected, state, what, cut=()):
        """The page's report, state and offered files are the program's;
        cut names the outputs that the page must mark as not made in full
        and leave out."""
        self.assertEqual(state["both"], expected["both"], f"{what}: the report")
        self.assertEqual(state["stdout"], expected["stdout"], f"{what}: standard output")
        self.assertEqual(state["stderr"], expected["stderr"], f"{what}: standard error")
        warned = expected["status"] == 0 and "No pattern found" in expected["stderr"]
        self.assertEqual(state["state"], "failed" if expected["status"] else "warning" if warned else "done", f"{what}: the state")
        self.assertEqual(state["role"], "status", f"{what}: one way of being announced, whatever the outcome")
        self.assertEqual(state["active"], "status", f"{what}: focus moves to the outcome")
        if expected["status"]:
            for line in expected["stderr"].splitlines():
                self.assertIn(line.strip(), state["status"], f"{what}: the failure in the program's words")
            self.assertNotIn("Done", state["status"])
            self.assertNotIn("exit status", state["status"], f"{what}: no jargon")
        offered = self.offered(state)
        self.assertEqual(sorted(offered), sorted(n for n in expected["made"] if n not in cut), f"{what}: the files offered")
        for name, data in offered.items():
            self.assertEqual(data, expected["made"][name], f"{what}: {name} differs from the POSIX program's")
        for o in state["outputs"]:
            if o["href"]:
                size = len(offered[o["download"]])
                self.assertEqual(o["blob"]["type"], "application/octet-stream", f"{what}: {o['download']}'s type")
                self.assertEqual(o["text"], f"{o['download']} {size:,} byte{'' if size == 1 else 's'}", f"{what}: its line")
            else:
                self.assertTrue(any(o["text"].startswith(f"{c}: not made in full") for c in cut), f"{what}: {o['text']}")
        self.assertEqual(len(state["outputs"]), len(expected["made"]), f"{what}: every file the run made is listed")
        if offered:
            self.assertEqual((state["zip"]["download"], state["zip"]["blob"]["type"]), ("hiresgen-outputs.zip", "application/zip"))
            self.assertEqual(state["zip"]["text"], "Download all (zip)" if expected["status"] == 0 else
                             f"Download the {len(offered)} file{'' if len(offered) == 1 else 's'} made before the failure (zip)")
            self.assertEqual(state["zip"]["minor"], expected["status"] != 0, f"{what}: an incomplete set is no main control")
            self.assertEqual(self.zipped(state)[0], offered, f"{what}: the zip holds what is offered")
        else:
            self.assertIsNone(state["zip"], f"{what}: no zip of nothing")
        self.assertEqual((state["report"]["download"], state["report"]["blob"]["type"]), ("hiresgen-report.txt", "text/plain"))
        self.assertEqual(self.blob(state["report"]["href"]).decode("latin-1"), expected["both"], f"{what}: the saved report")

    def assertNoRequest(self, own=None):
        """No request beyond the page itself (what it makes in memory and
        the browser's own pages are none), no error and no violation of
        the page's policy."""
        own = own or PAGE.as_uri()
        state = self.state()
        self.assertEqual(state["problems"], [], "the page saw errors or policy violations")
        self.assertEqual(state["resources"], [], "the page's resource timing shows requests")
        urls = self.browser.requests()
        if urls is not None:
            inside = ("blob:", "data:", "chrome:", "chrome-untrusted:", "devtools:", "about:")
            self.assertEqual([u for u in urls if u != own and not u.startswith(inside)], [], "the page made network requests")
            self.assertEqual(self.browser.console_problems(), [], "the console shows problems")


def serve(scratch):
    """The page served from 127.0.0.1 on a port the system picks: its URL,
    the paths asked for, and the server, to shut down."""
    import functools
    import http.server
    import threading
    served = scratch / "served"
    served.mkdir(exist_ok=True)
    shutil.copy(PAGE, served / "index.html")
    asked = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            asked.append(self.path)

    handler = functools.partial(Handler, directory=str(served))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/index.html", asked, server


def posix_inputs(files):
    """The names of files that the program reads: the first spelling in
    byte order of each input, the exact one first."""
    read = []
    for group in (("EGAHIRES.DRV", "EGAHIRES.EXE"), ("setup.exe",), ("egahires.grb",), ("egahires.lgo",)):
        for name in group:
            spelt = sorted(n for n in files if n.upper() == name.upper())
            if spelt:
                read.append(name if name in spelt else spelt[0])
                break
    return read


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
        # Each way of picking at a page clock of its own, which the zip's entries carry.
        for how, when, stamp in (("files", (2027, 1, 2, 13, 45, 47), (2027, 1, 2, 13, 45, 46)),
                                 ("folder", (1979, 12, 31, 23, 59, 59), (1980, 1, 1, 0, 0, 0))):
            if how == "folder" and self.cannot("folder"):
                continue
            self.open()
            if how == "folder":
                (picked / "sub").mkdir(exist_ok=True)
                (picked / "sub" / "EGAHIRES.DRV").write_bytes(b"in a subfolder, never read")
                state = self.pick([picked], 4, "folder")
                self.assertIn("1 in subfolders left out", state["picked"])
                prefix = "picked/"
            else:
                state = self.pick([picked / n for n in files], 4)
                self.assertEqual(state["picked"], "4 files picked.")
                prefix = ""
            for line, (shown, name) in zip(state["found"], [("EGAHIRES.DRV", "EGAHIRES.DRV"), ("SETUP.EXE", "setup.exe"),
                                                            ("egahires.grb", "egahires.grb"), ("egahires.lgo", "egahires.lgo")]):
                self.assertTrue(line["text"].startswith(f"{shown}, ") and f"found as {prefix}{name}, {len(files[name]):,} bytes"
                                in line["text"] and line["found"] == "yes", line)
            self.assertTrue(state["convert"] and state["why"] == "", state)
            self.clock(*when)
            state = self.convert(press=False)
            self.assertIsNone(state["zip"]["blob"], "the zip is made when its link is first used")
            state = self.state()
            self.assertPageIsProgram(expected, state, f"the sample as {how}")
            self.assertIn("Done: the program made 7 files.", state["status"])
            self.assertEqual(self.zipped(state)[1], {stamp}, f"the zip's time at a page clock of {when}")
            if ENGINE == "chromium":
                # The zip and the report as the browser saves them, after a
                # run of their own: the zip is made at its link's first press.
                self.convert(press=False)
                saved = self.scratch / "saved.zip"
                saved.write_bytes(self.download("zip"))
                with zipfile.ZipFile(saved) as z:
                    self.assertEqual({i.filename: z.read(i) for i in z.infolist()}, expected["made"])
                self.assertEqual(self.download("report-save").decode("latin-1"), expected["both"])
        # The picked files were only read.
        for name, data in sample_files().items():
            self.assertEqual((picked / name).read_bytes(), data)
        self.assertNoRequest()
        picture = os.environ.get("HIRESGEN_PICTURE")
        if picture and ENGINE == "chromium":
            # The whole page, as tall as it is.
            driver = self.browser.driver
            driver.set_window_size(800, 1000)
            height = driver.execute_script("return document.documentElement.scrollHeight")
            driver.set_window_size(800, height + driver.execute_script("return window.outerHeight - window.innerHeight"))
            driver.execute_script("window.scrollTo(0, 0)")
            driver.save_screenshot(picture)

    def test_dropped_files(self):
        """A drop of the sample's files anywhere on the page, as a drop of
        files that are not a folder arrives."""
        posix, _ = self.layout("dropped", sample_files())
        expected = posix_run(posix)
        self.open()
        files = {n: base64.b64encode(d).decode() for n, d in sample_files().items()}
        self.browser.script("""
            const t = new DataTransfer();
            for (const [name, data] of Object.entries(arguments[0]))
              t.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));""", files)
        self.wait(lambda s: s["picked"] == "4 files picked.", "the dropped files")
        self.assertPageIsProgram(expected, self.convert(), "the dropped sample")
        self.assertNoRequest()


class Failures(PageCase, unittest.TestCase):
    """What the page refuses before a run, the runs near those refusals
    that succeed, with a warning or without, and a run that fails."""

    def test_refused_before_the_run(self):
        """Convert stays disabled, with the reason beside it, where the
        program would refuse for want of an input or for its size: the
        reason names each file that the program's refusal names."""
        files = sample_files()
        without = lambda name: {n: d for n, d in files.items() if n != name}
        cases = {
            "no driver": (without("EGAHIRES.DRV"), "EGAHIRES.DRV", "no"),
            "a setup over 40000 bytes": (dict(files, **{"setup.exe": b"\x90" * 40001}), "setup.exe", "large"),
            "a driver over 40000 bytes": (dict(files, **{"EGAHIRES.DRV": files["EGAHIRES.DRV"] + b"\0" * 40000}), "EGAHIRES.DRV", "large"),
            "a missing companion": (without("egahires.lgo"), "egahires.lgo", "no"),
            "no setup": (without("setup.exe"), "setup.exe", "no"),
        }
        for what, (case, input_name, found) in cases.items():
            with self.subTest(what):
                posix, picked = self.layout(what, case)
                expected = posix_run(posix)
                self.assertEqual(expected["status"], 1)
                self.open()
                state = self.pick(sorted(picked.iterdir()), len(case))
                self.assertFalse(state["convert"], f"{what}: Convert is disabled")
                self.assertTrue(state["why"].startswith("Convert needs every file the program reads: "), state["why"])
                for name in (w for w in expected["stderr"].split() if "." in w[:-1]):
                    self.assertIn(name.rstrip("."), state["why"], f"{what}: the reason names what the program names")
                line = next(li for li in state["found"] if li["name"] == input_name)
                self.assertEqual(line["found"], found, f"{what}: the input's own line says so")
        # And with nothing picked at all.
        self.open()
        state = self.state()
        self.assertFalse(state["convert"])
        # Nothing is wrong yet: nothing is marked missing, nothing is red.
        self.assertEqual([li["found"] for li in state["found"]], ["none"] * 4)
        self.assertEqual((state["why"], state["state"], state["status"]), ("Pick the files first.", "idle", "Pick the files, then press Convert."))
        red = self.browser.script("return getComputedStyle(document.getElementById('convert-why')).color ===" 
                                  "getComputedStyle(document.querySelector('#found li')).color")
        self.assertTrue(red, "the reason is in the list's colour, not the error colour")
        self.assertNoRequest()

    def test_runs_as_the_program(self):
        """Each case's run is the program's: two spellings (the exact name
        read, else the first in byte order, and the list says which), a
        driver and a setup at their limit, no pattern in the driver, empty
        inputs and a companion of one byte."""
        files = sample_files()
        drv = files.pop("EGAHIRES.DRV")
        cases = {
            # what: (files, {the input's first name: the file the list says is read, the one it says is not, and why})
            "only the .EXE": (dict(files, **{"EGAHIRES.EXE": drv}), {"EGAHIRES.DRV": ("EGAHIRES.EXE", None, None)}),
            "a setup of 40000 bytes and a readme": (dict(files, **{"EGAHIRES.DRV": drv, "setup.exe": b"\x90" * 40000,
                                                                   "readme.txt": b"not read"}), {}),
            "two spellings of the setup, one exact": (dict(files, **{"EGAHIRES.DRV": drv, "SETUP.EXE": b"\x90" * 600}),
                                                      {"setup.exe": ("setup.exe", "SETUP.EXE", "the program reads the exact name setup.exe")}),
            "two spellings of the driver, neither exact": (dict(files, **{"EgaHires.Drv": drv, "egaHIRES.drv": b"later"}),
                                                           {"EGAHIRES.DRV": ("EgaHires.Drv", "egaHIRES.drv", "the program reads the first in byte order")}),
            "no pattern in the driver": (dict(files, **{"EGAHIRES.DRV": b"no pattern here\r\n" * 200}), {}),
            "empty inputs and a companion of one byte": ({"EGAHIRES.DRV": b"", "SETUP.EXE": b"", "EGAHIRES.GRB": b"",
                                                          "egahires.lgo": b"1"}, {}),
        }
        for what, (case, read) in cases.items():
            with self.subTest(what):
                posix, picked = self.layout(what, case)
                expected = posix_run(posix)
                self.assertEqual(expected["status"], 0, what)
                self.open()
                state = self.pick(sorted(picked.iterdir()), len(case))
                unread = len(case) - 4
                # The files not read are named, so that a look-alike name shows.
                others = sorted(set(case) - set(posix_inputs(case)))
                self.assertEqual(state["picked"], f"{len(case)} files picked" +
                                 (f", {unread} of them not read by the program: {', '.join(others)}." if unread else "."), what)
                self.assertEqual(state["status"], "Ready: press Convert.", f"{what}: the status follows the selection")
                roles = ("the EGA driver", "the setup program", "the driver's first companion", "the driver's second companion")
                for li, role in zip(state["found"], roles):
                    self.assertIn(f", {role}: ", li["text"], f"{what}: each input's role in the list")
                for name, (chosen, other, rule) in read.items():
                    line = next(li["text"] for li in state["found"] if li["name"] == name)
                    self.assertIn(f"found as {chosen},", line, f"{what}: the list names the file the run reads")
                    if other:
                        self.assertIn(f"also spelt {other}, which is not read: {rule})", line, what)
                    else:
                        self.assertNotIn("also spelt", line, what)
                state = self.convert()
                self.assertPageIsProgram(expected, state, what)
                if state["state"] == "warning":
                    # Each file once, though the program warns once a conversion.
                    warned = list(dict.fromkeys(line.split()[4].rstrip(":") for line in expected["stderr"].splitlines()))
                    self.assertIn(f"no pattern found in {', '.join(warned[:-1]) + ' and ' if warned[1:] else ''}{warned[-1]}.",
                                  state["status"], what)
                    made = [line.split()[1] for line in expected["stdout"].splitlines() if line.startswith("Creating")
                            and line.split()[3].rstrip(":") in warned]
                    for name in made:
                        self.assertEqual(state["status"].count(name), 1, f"{what}: the warning names each unchanged copy once")
                    self.assertIn("unchanged cop", state["status"])
                    if not case.get("EGAHIRES.DRV", b"x"):
                        # Each empty input under the name the page shows it by, the one-byte companion not.
                        self.assertIn("EGAHIRES.DRV, SETUP.EXE and egahires.grb are empty (0 bytes).", state["status"], what)
        self.assertNoRequest()

    def test_a_companion_gone_before_the_run(self):
        """A picked companion removed from the disk before Convert, or (in
        Chromium, which reads a picked file only as it was) changed: the
        browser will not read it, and the run fails as the program does on
        a read error, with the copy it was making marked and left out and
        the files made before it offered, in a zip that says so; the page
        tells a file gone or changed from a browser that reads nothing."""
        changes = {"removed": lambda p: p.unlink(), "changed": lambda p: p.write_bytes(b"changed since the pick")}
        for how, change in changes.items():
            if how == "changed" and ENGINE != "chromium":
                continue  # the other engines read the file as it now is
            with self.subTest(how):
                posix, picked = self.layout(f"gone-{how}", sample_files())
                expected = posix_run(posix)
                self.open()
                self.pick(sorted(picked.iterdir()), 4)
                change(picked / "egahires.grb")
                state = self.convert()
                # As the program fails on a read error there: the three
                # conversions made and reported (the copies print nothing),
                # the first copy begun, then its one failure line.
                made = {n: expected["made"][n] for n in ("VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe")}
                made["vgahires.grb"] = b""
                stderr = "Could not read egahires.grb.\r\n"
                failed = {"status": 1, "stdout": expected["stdout"], "stderr": stderr, "both": expected["stdout"] + stderr, "made": made}
                self.assertPageIsProgram(failed, state, f"a companion {how}", cut=("vgahires.grb",))
                self.assertIn("Made before the failure", state["note"])
                # The other files were read: this one is gone or changed,
                # whatever the engine's reason, and the next step is beside
                # the words.
                self.assertIn("egahires.grb could not be read: it was removed, moved or changed since it was picked. "
                              "Pick it again, then convert.", state["status"])
                self.assertNotIn("open the page over http", state["status"])
                self.assertEqual(state["again"], "Pick egahires.grb again")
                self.browser.script("HTMLInputElement.prototype.click = function () { window.hiresgenOpened = this.id; };"
                                    "document.getElementById('pick-again').click();")
                self.assertEqual(self.browser.script("return window.hiresgenOpened"), "files")
                line = next(li for li in state["found"] if li["name"] == "egahires.grb")
                self.assertEqual(line["failed"], "yes", "the failure is shown beside its input")
        self.assertNoRequest()

    def test_a_download_that_cannot_be_made(self):
        """Where the browser cannot make a download's Blob at its link's
        press, the link is not followed (it would save the page itself
        under the output's name) and the page says so; a later press makes
        it."""
        posix, picked = self.layout("no-blob", sample_files())
        expected = posix_run(posix)
        self.open()
        self.pick(sorted(picked.iterdir()), 4)
        self.convert(press=False)
        followed, href = self.browser.script("""
            const Real = window.Blob;
            window.Blob = function () { throw new Error('out of memory'); };
            const a = document.querySelector('#outputs a');
            try {
              return [a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })), a.getAttribute('href')];
            } finally {
              window.Blob = Real;
            }""")
        self.assertEqual((followed, href), (False, "#"))
        state = self.state(press=False)
        self.assertEqual((state["state"], state["role"]), ("failed", "status"))
        self.assertIn(f"could not make {OUTPUTS[0]} ready to download", state["status"])
        self.assertIn("out of memory", state["status"])
        self.assertEqual(self.offered(self.state()), expected["made"])

    def test_a_worker_that_fails(self):
        """A run whose worker fails on its own ends as failed, in words that
        say the page could not run it, and leaves the page ready for
        another run; the worker is made to fail by a message it cannot
        take, in place of the one that starts a large run."""
        files = sample_files()
        files["egahires.grb"] = os.urandom(1 << 24)
        _, picked = self.layout("worker", files)
        self.open()
        self.pick(sorted(picked.iterdir()), 4)
        self.browser.script("""
            const post = Worker.prototype.postMessage;
            Worker.prototype.postMessage = function (m, ...rest) { return post.call(this, m && m.files ? { files: {} } : m, ...rest); };""")
        state = self.convert()
        self.assertEqual((state["state"], state["role"]), ("failed", "status"))
        self.assertIn("The conversion failed: the page could not run it.", state["status"])
        self.assertIn("The browser said: ", state["status"])
        self.assertEqual((state["convert"], state["disabled"], state["outputs"]), (True, [], []))

    def test_a_second_run_of_one_selection(self):
        """Convert twice over one selection: each run starts afresh, as a
        run over the same directory's inputs."""
        posix, picked = self.layout("twice", sample_files())
        expected = posix_run(posix)
        self.open()
        self.pick(sorted(picked.iterdir()), 4)
        self.assertPageIsProgram(expected, self.convert(), "a first run")
        self.assertPageIsProgram(expected, self.convert(), "a second run")
        # Any change of the selection takes the outcome away: a clearing,
        # and a new pick after a run.
        for change in ("clear", "pick"):
            if not self.state()["convert"]:
                self.pick(sorted(picked.iterdir()), 4)
            self.assertEqual(self.convert()["state"], "done")
            if change == "clear":
                self.browser.click("clear")
                state = self.wait(lambda s: s["picked"] == "Nothing picked yet.", "the selection cleared")
            else:
                (picked / "EGAHIRES.DRV").write_bytes(b"another driver")
                state = self.pick([picked / "EGAHIRES.DRV"], 4)
            self.assertEqual((state["outputs"], state["zip"], state["report"], state["both"], state["state"], state["note"]),
                             ([], None, None, "", "idle", "None yet."), f"after a {change}: the last run's outcome is gone")
            self.assertIsNone(state["folder"], f"after a {change}")


# The browser-private storage's folder arguments[0], made afresh with
# arguments[1]'s files (name: base64, or null for a folder); or, with
# arguments[1] null, its files as they stand (name: base64, or null for a
# folder). The page's folder chooser then gives that folder.
PRIVATE_FOLDER = """
const [name, files, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
(async () => {
  const root = await navigator.storage.getDirectory();
  if (files === null) {
    const dir = await root.getDirectoryHandle(name), got = {};
    for await (const [n, h] of dir.entries()) {
      if (h.kind !== 'file') { got[n] = null; continue; }
      const b = new Uint8Array(await (await h.getFile()).arrayBuffer());
      let text = '';
      for (let i = 0; i < b.length; i += 32768) text += String.fromCharCode(...b.subarray(i, i + 32768));
      got[n] = btoa(text);
    }
    return got;
  }
  await root.removeEntry(name, {recursive: true}).catch(() => {});
  const dir = await root.getDirectoryHandle(name, {create: true});
  for (const [n, data] of Object.entries(files)) {
    if (data === null) { await dir.getDirectoryHandle(n, {create: true}); continue; }
    const w = await (await dir.getFileHandle(n, {create: true})).createWritable();
    await w.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    await w.close();
  }
  window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle(name);
  return {};
})().then(done, (e) => done({error: String(e)}));"""


class Folder(PageCase, unittest.TestCase):
    """Writing the outputs into the folder the inputs came from. The same
    code that writes a folder the user picks writes a folder of the
    browser's private storage here, which the page's folder chooser is
    made to give, over http from 127.0.0.1 (the storage wants a secure
    origin). Each row's folder afterwards is the POSIX program's, or, where
    the page refuses, the folder as it was."""

    def folder(self, name, files=None):
        b64 = None if files is None else {n: None if d is None else base64.b64encode(d).decode() for n, d in files.items()}
        got = self.browser.async_script(PRIVATE_FOLDER, name, b64)
        self.assertNotIn("error", got or {}, f"the private folder {name}")
        return None if files is not None else {n: None if d is None else base64.b64decode(d) for n, d in got.items()}

    def test_where_the_browser_cannot_write_a_folder(self):
        """Without a folder chooser (Firefox, WebKit), one sentence in place
        of the button; with one (Chromium), the button, which asks for the
        folder where the files were picked as files."""
        _, picked = self.layout("no-chooser", sample_files())
        self.open()
        self.pick(sorted(picked.iterdir()), 4)
        state = self.convert()
        self.assertEqual(state["state"], "done")
        if ENGINE == "chromium":
            self.assertEqual((state["folder"]["button"], state["folder"]["note"]),
                             (True, "Asks for the folder that holds the files you picked, and puts the new ones beside them."))
        else:
            self.assertEqual((state["folder"]["button"], state["folder"]["note"]),
                             (False, "This browser cannot write into a folder: download the files, then move them into the environment's folder."))
        self.assertNoRequest()

    def test_written_into_the_folder(self):
        url = self.serve_for_a_folder()
        if url is None:
            return
        files = sample_files()
        old = b"an old output"
        # Stubs that the page's writes meet, by the name of the file written.
        fail_at_grb = """
            const real = FileSystemFileHandle.prototype.createWritable;
            FileSystemFileHandle.prototype.createWritable = function (...a) {
              if (this.name.toUpperCase() === 'VGAHIRES.GRB') return Promise.reject(new DOMException('no room', 'QuotaExceededError'));
              return real.apply(this, a);
            };"""
        change_while_writing = """
            const real = FileSystemFileHandle.prototype.createWritable;
            FileSystemFileHandle.prototype.createWritable = async function (...a) {
              const w = await real.apply(this, a);
              if (this.name !== 'vesa800.lgo') return w;
              const close = w.close;
              w.close = async function () {
                const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(window.hiresgenFolderName);
                const c = await (await dir.getFileHandle('egahires.lgo')).createWritable();
                await c.write(new Uint8Array([1, 2, 3]));
                await c.close();
                return close.call(this);
              };
              return w;
            };"""
        denied = "FileSystemDirectoryHandle.prototype.requestPermission = async () => 'denied';"
        # what: (the folder's files beside the sample's, the answer at the ask
        # (None: no ask), the written state, its items' outcomes by name, a
        # script run before the write, a change to the folder after the run).
        ok = {n: "written" for n in OUTPUTS}
        rows = {
            "a fresh folder": ({}, None, "done", ok, None, None),
            "existing outputs, one in other letters": ({"vgahires.drv": old, "VESA800.DRV": old}, True, "done",
                                                       dict(ok, **{"VGAHIRES.DRV": None, "vgahires.drv": "replaced",
                                                                   "VESA800.DRV": "replaced"}), None, None),
            "existing outputs kept at the ask": ({"vgahires.drv": old}, False, "kept", {}, None, None),
            "a second spelling": ({"vgahires.grb": old, "VGAHIRES.GRB": old}, None, "refused", {}, None, None),
            "a folder under an output's name": ({"vesa800.lgo": None}, None, "refused", {}, None, None),
            # Its size kept: only its time tells.
            "an input changed after the run": ({}, None, "refused", {}, None, {"egahires.lgo": bytes(reversed(files["egahires.lgo"]))}),
            "an input gone after the run": ({}, None, "refused", {}, None, {"setup.exe": "gone"}),
            "writing refused": ({}, None, "refused", {}, denied, None),
            "a write that fails part-way": ({"VESA800.DRV": old, "vesa800.grb": old}, True, "failed",
                                            {"VGAHIRES.DRV": "written", "VESA800.DRV": "replaced", "vgasetup.exe": "written",
                                             "vgahires.grb": "failed", "vgahires.lgo": "left", "vesa800.grb": "left",
                                             "vesa800.lgo": "left"}, fail_at_grb, None),
            "an input changed while writing": ({}, None, "warning", ok, change_while_writing, None),
        }
        for number, (what, (extra, answer, outcome, items, before_write, after_run)) in enumerate(rows.items()):
            with self.subTest(what):
                name = f"row{number}"
                start = dict(files, **extra)
                self.open(url)
                self.folder(name, start)
                self.browser.script(f"window.hiresgenFolderName = '{name}';")
                self.browser.click("choose-folder")
                self.wait(lambda s: s["picked"].startswith(f"{len(start)} file") or
                          s["picked"].startswith(f"{len([d for d in start.values() if d is not None])} file"), "the folder picked")
                state = self.convert()
                self.assertEqual(state["state"], "done", what)
                self.assertEqual(state["folder"]["note"], f"Puts the 7 files beside the ones you picked, in {name}.")
                for file, data in (after_run or {}).items():
                    self.browser.async_script("""
                        const [folder, file, data, done] = arguments;
                        (async () => {
                          const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle(folder);
                          if (data === null) return dir.removeEntry(file);
                          const w = await (await dir.getFileHandle(file)).createWritable();
                          await w.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
                          await w.close();
                        })().then(() => done(null), (e) => done(String(e)));""", name, file,
                                              None if data == "gone" else base64.b64encode(data).decode())
                if before_write:
                    self.browser.script(before_write)
                self.browser.click("write")
                if answer is not None:
                    state = self.wait(lambda s: s["folder"]["ask"] is not None or s["folder"]["state"] is not None,
                                      "the ask before replacing")
                    self.assertIsNotNone(state["folder"]["ask"], f"{what}: replaced without asking: {state['folder']['written']}")
                    there = [n for n in start if n.upper() in {o.upper() for o in OUTPUTS} and start[n] is not None]
                    for n in there:
                        self.assertIn(n, state["folder"]["ask"], f"{what}: the ask names each file replaced")
                    self.browser.click("replace" if answer else "keep")
                state = self.wait(lambda s: s["folder"]["state"] is not None, "the folder written")
                self.assertEqual(state["folder"]["state"], outcome, f"{what}: {state['folder']['written']}")
                got = dict(state["folder"]["items"])
                self.assertEqual(got, {n: o for n, o in items.items() if o}, f"{what}: the list of what became of each")
                after = self.folder(name)
                if outcome in ("done", "warning"):
                    posix, _ = self.layout(f"folder-{number}", {n: d for n, d in start.items() if d is not None})
                    expected = posix_run(posix)
                    want = dict({n: d for n, d in start.items()}, **expected["made"])
                    if outcome == "warning":
                        want["egahires.lgo"] = bytes([1, 2, 3])
                        self.assertIn("egahires.lgo changed while the files were written", state["folder"]["written"])
                    self.assertEqual(after, want, f"{what}: the folder is the program's")
                elif outcome == "failed":
                    posix, _ = self.layout(f"folder-{number}", files)
                    made = posix_run(posix)["made"]
                    want = dict(start, **{n: made[n] for n in ("VGAHIRES.DRV", "VESA800.DRV", "vgasetup.exe")})
                    self.assertEqual(after, want, f"{what}: the files before the failure new, the rest as they were")
                    for words in ("Writing stopped at vgahires.grb: the browser said QuotaExceededError.",
                                  "New in row8: VGAHIRES.DRV, VESA800.DRV and vgasetup.exe.", "As it was: vesa800.grb.",
                                  "Not written: vgahires.grb, vgahires.lgo and vesa800.lgo."):
                        self.assertIn(words, state["folder"]["written"], what)
                else:
                    want = dict(start)
                    for file, data in (after_run or {}).items():
                        if data == "gone":
                            del want[file]
                        else:
                            want[file] = data
                    self.assertEqual(after, want, f"{what}: nothing written")
                    self.assertIn("The downloads above still hold every file.", state["folder"]["written"])
                if what == "a second spelling":
                    self.assertIn("vgahires.grb: the folder holds it under 2 spellings", state["folder"]["written"])
                if what == "a folder under an output's name":
                    self.assertIn("vesa800.lgo: a folder stands under that name.", state["folder"]["written"])
                if what == "an input changed after the run":
                    self.assertIn("egahires.lgo changed since it was read.", state["folder"]["written"])
                if what == "an input gone after the run":
                    self.assertIn("setup.exe is not there.", state["folder"]["written"])
                if what == "writing refused":
                    self.assertIn(f"the browser did not let the page write into {name}", state["folder"]["written"])
                self.assertEqual(state["active"], "written", f"{what}: focus moves to what became of the files")
        self.assertNoRequest(url)


    def test_a_folder_picked_at_the_write(self):
        """Files picked as files: the button asks for their folder, which
        must hold them as they were read; one that does not is refused."""
        url = self.serve_for_a_folder()
        if url is None:
            return
        posix, picked = self.layout("at-the-write", sample_files())
        expected = posix_run(posix)
        for how in ("the folder's own files", "the same bytes from elsewhere"):
            with self.subTest(how):
                self.open(url)
                self.folder("own", sample_files())
                if how == "the folder's own files":
                    # Dropped as files, as the folder's own File objects.
                    self.browser.async_script("""
                        const done = arguments[arguments.length - 1];
                        (async () => {
                          const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('own');
                          const t = new DataTransfer();
                          for await (const h of dir.values()) t.items.add(await h.getFile());
                          document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));
                        })().then(() => done(null), (e) => done(String(e)));""")
                    self.wait(lambda s: s["picked"] == "4 files picked.", "the dropped files")
                else:
                    self.pick(sorted(picked.iterdir()), 4)
                state = self.convert()
                self.assertEqual(state["folder"]["note"],
                                 "Asks for the folder that holds the files you picked, and puts the new ones beside them.")
                self.browser.click("write")
                state = self.wait(lambda s: s["folder"]["state"] is not None, "the folder written")
                if how == "the folder's own files":
                    self.assertEqual(state["folder"]["state"], "done", state["folder"]["written"])
                    self.assertEqual(self.folder("own"), dict(sample_files(), **expected["made"]))
                else:
                    self.assertEqual(state["folder"]["state"], "refused", state["folder"]["written"])
                    self.assertIn("Nothing was written: own does not hold the files as they were read.", state["folder"]["written"])
                    self.assertEqual(self.folder("own"), sample_files())
        self.assertNoRequest(url)


class Usability(PageCase, unittest.TestCase):
    def test_keyboard_labels_and_a_phone_screen(self):
        self.open()
        unlabelled = self.browser.script("""
            return [...document.querySelectorAll('input, button, a[href], pre, ul')].filter((e) => {
              const name = (e.labels && [...e.labels].map((l) => l.textContent).join('')) || e.getAttribute('aria-label') ||
                           e.getAttribute('aria-labelledby') || e.textContent;
              return !name.trim();
            }).map((e) => e.outerHTML);""")
        self.assertEqual(unlabelled, [])
        # Outlines and the text of a control that may not be pressed stand
        # out from what is behind them by 3:1 at least.
        contrasts = self.browser.script("""
            const rgb = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
            const lum = (c) => { const [r, g, b] = rgb(c).slice(0, 3).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
                                 return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
            const behind = (e) => { for (; e; e = e.parentElement) { const c = getComputedStyle(e).backgroundColor; if (rgb(c)[3] !== 0) return c; }
                                    return matchMedia('(prefers-color-scheme: dark)').matches ? 'rgb(18, 18, 18)' : 'rgb(255, 255, 255)'; };
            // A colour seen over what is behind it: its alpha blends the two.
            const over = (c, bg) => { const [r, g, b, a = 1] = rgb(c), [R, G, B] = rgb(bg);
                                      return `rgb(${a * r + (1 - a) * R}, ${a * g + (1 - a) * G}, ${a * b + (1 - a) * B})`; };
            const ratio = (a, b) => { const [x, y] = [lum(over(a, b)), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
            const $ = (id) => document.getElementById(id);
            return {target: ratio(getComputedStyle($('choose')).borderTopColor, behind($('drop'))),
                    drop: ratio(getComputedStyle($('drop')).borderTopColor, behind($('drop').parentElement)),
                    convert: ratio(getComputedStyle($('convert')).color, behind($('convert')))};""")
        for what, ratio in contrasts.items():
            self.assertGreaterEqual(ratio, 3, f"{what}: a contrast of {ratio:.2f}:1")
        # Before any pick: Convert, which may not be pressed yet, is still
        # reached, its reason beside it; the empty report is no stop.
        # A fresh page's first Tab may only bring the focus into the page.
        self.assertEqual(self.tabs_to_convert(), ["choose", "choose-folder", "clear", "convert"])
        self.browser.press(browsers.ENTER)
        state = self.state()
        self.assertEqual((state["runs"], state["reportTab"]), (0, False), "a Convert that may not be pressed starts nothing")
        posix, picked = self.layout("keyboard", sample_files())
        expected = posix_run(posix)
        self.pick(sorted(picked.iterdir()), 4)
        # Tab from the top of the page to Convert, and press Enter.
        self.assertEqual(self.tabs_to_convert(), ["choose", "choose-folder", "clear", "convert"])
        # The large target and the folder button open their choosers: the
        # chooser itself is the system's, so the test notes which input
        # was asked to open one in its place.
        # Where the browser has a folder chooser of its own (Chromium), the
        # folder button opens that one, for a folder the page may write.
        self.browser.script("""
            window.hiresgenOpened = [];
            HTMLInputElement.prototype.click = function () { hiresgenOpened.push(this.id); };
            if (window.showDirectoryPicker) {
              window.showDirectoryPicker = (o) => { hiresgenOpened.push(`folder chooser, ${o.mode}`); return new Promise(() => {}); };
            }""")
        for id_ in ("choose", "choose-folder"):
            self.browser.script(f"document.getElementById('{id_}').focus()")
            self.browser.press(browsers.ENTER)
        self.assertEqual(self.browser.script("return hiresgenOpened"),
                         ["files", "folder chooser, read" if ENGINE == "chromium" else "folder"])
        self.browser.script("document.getElementById('convert').focus()")
        runs = self.state()["runs"]
        self.browser.press(browsers.ENTER)
        state = self.wait(lambda s: s["runs"] == runs + 1, "the run's end")
        self.assertEqual(state["both"], expected["both"])
        self.assertEqual(state["active"], "status", "focus moves to the outcome")
        in_view = self.browser.script("const r = document.getElementById('status').getBoundingClientRect();"
                                      "return r.top >= 0 && r.top < window.innerHeight;")
        self.assertTrue(in_view, "the outcome is scrolled into view")
        # From the outcome: the zip first, then every download, the report and its saving.
        reached = []
        for _ in range(10):
            self.browser.press(browsers.TAB)
            reached.append(self.state()["active"])
        # Where the page can write a folder, its button follows the zip.
        writes = ["write"] if ENGINE == "chromium" else []
        self.assertEqual(reached, ["zip", *writes, *OUTPUTS, "report", "report-save"][:10])
        # A phone-sized screen: nothing wider than the screen, the report wrapped.
        self.browser.set_size(360, 740)
        widths = self.browser.script("const r = document.getElementById('report');"
                                     "return [document.documentElement.scrollWidth, window.innerWidth, r.scrollWidth, r.clientWidth]")
        self.assertLessEqual(widths[0], widths[1], "the page is wider than a phone's screen")
        self.assertLessEqual(widths[2], widths[3], "the report's lines are cut, not wrapped")
        self.browser.set_size(1000, 1400)
        # The reader's font size holds: every size follows the root's.
        sizes = self.browser.script("""
            const size = (id) => parseFloat(getComputedStyle(document.getElementById(id)).fontSize);
            const before = [size('choose'), size('status'), size('report')];
            document.documentElement.style.fontSize = '32px';
            const after = [size('choose'), size('status'), size('report')];
            document.documentElement.style.fontSize = '';
            return [before, after];""")
        self.assertEqual([2 * x for x in sizes[0]], sizes[1], "a larger font size is ignored")
        self.assertNoRequest()

    def test_a_page_that_cannot_start(self):
        """Without WebAssembly (Firefox's javascript.options.wasm off; in
        Chromium the global taken away before the page's script), or with a
        failure as the script starts, the page says what is missing and
        what to do, and leaves nothing to press."""
        rows = [("no WebAssembly", "delete window.WebAssembly",
                 "\u2716 This browser runs no WebAssembly, which the page needs to convert the files."),
                ("a failure at the start", "window.TextEncoder = undefined", "\u2716 The page could not start.")]
        if ENGINE == "webkit":
            print("\nwebkit: not driven here, a page that cannot start: WebKitWebDriver runs no script before the page's", file=sys.stderr)
            return
        for what, source, title in rows:
            with self.subTest(what):
                if ENGINE == "chromium":
                    driver = self.browser.driver
                    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
                    try:
                        self.browser.open(PAGE.as_uri())
                        state = self.state()
                    finally:
                        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
                elif what == "no WebAssembly":
                    import marionette
                    other = marionette.Firefox(os.environ["FIREFOX"], self.scratch / "no-wasm", prefs={"javascript.options.wasm": False})
                    try:
                        other.get(PAGE.as_uri())
                        state = other.execute_script(STATE, False)
                    finally:
                        other.quit()
                else:
                    continue
                self.assertEqual(state["state"], "failed", what)
                self.assertTrue(state["status"].startswith(title), f"{what}: {state['status']}")
                self.assertIn("another browser", state["status"], f"{what}: what to do")
                self.assertEqual(state["disabled"], ["choose", "choose-folder", "clear"], f"{what}: nothing to press")
                self.assertFalse(state["convert"], what)

    def test_served_by_a_static_host(self):
        """The same page from a web server: the page itself is its one
        request."""
        url, asked, server = serve(self.scratch)
        try:
            posix, picked = self.layout("served", sample_files())
            expected = posix_run(posix)
            self.browser.requests()  # what came before
            self.open(url)
            self.pick(sorted(picked.iterdir()), 4)
            self.assertPageIsProgram(expected, self.convert(), "the served page")
            urls = self.browser.requests()
            if urls is not None:
                inside = ("blob:", "data:", "chrome:", "chrome-untrusted:", "devtools:", "about:")
                self.assertEqual([u for u in urls if not u.startswith(inside)], [url])
            self.assertNoRequest(url)
            self.assertEqual(asked, ["/index.html"], "the server was asked for more than the page")
        finally:
            server.shutdown()
            server.server_close()


class Large(PageCase, unittest.TestCase):
    def test_a_200_mb_companion(self):
        """A companion of 200 MB is read by the page in pieces, which the
        test hands over one at a time: between them the page answers, shows
        the share read, and will not change the selection; the two copies
        are the companion's bytes, and the zip's directory gives each entry
        its own size and CRC-32."""
        # Each megabyte its own, so that pieces out of order show.
        block = os.urandom(1 << 20)
        blocks = [k.to_bytes(4, "little") + block[4:] for k in range(200)]
        files = sample_files()
        posix, picked = self.layout("large", {n: d for n, d in files.items() if n != "egahires.grb"})
        with open(picked / "egahires.grb", "wb") as f:
            for b in blocks:
                f.write(b)
        digest = hashlib.sha256(b"".join(blocks)).hexdigest()
        # The program's report is the sample's: a companion's bytes are copied, never read for patterns.
        (posix / "egahires.grb").write_bytes(files["egahires.grb"])
        expected = posix_run(posix)
        self.open()
        self.pick(sorted(picked.iterdir()), 4)
        # Each read of a Blob waits until the test lets it go.
        self.browser.script("""
            const read = window.hiresgenRead = Blob.prototype.arrayBuffer;
            window.hiresgenHeld = [];
            Blob.prototype.arrayBuffer = function () { return new Promise((r) => hiresgenHeld.push(() => r(read.call(this)))); };""")
        let_go = "while (hiresgenHeld.length) hiresgenHeld.shift()();"
        runs = self.state()["runs"]
        self.browser.click("convert")
        shares, statuses, dropped = [], [], False
        while True:
            state = self.state()
            if state["runs"] == runs + 1:
                break
            if state["state"] != "running":
                time.sleep(0.01)
                continue  # the click not taken yet: nothing of this run is held
            if not statuses or statuses[-1] != state["status"]:
                statuses.append(state["status"])
            if state["share"]:
                self.assertEqual(state["disabled"], ["choose", "choose-folder", "clear"], "the selection may change mid-run")
                self.assertFalse(state["convert"])
                if not shares or shares[-1] != state["share"]:
                    shares.append(state["share"])
                if not dropped:
                    # A drop during the run is not taken, and the page says so.
                    self.browser.script("""
                        const t = new DataTransfer();
                        t.items.add(new File(['x'], 'EGAHIRES.DRV'));
                        document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true, cancelable: true}));""")
                    self.assertTrue(self.state()["busy"], "a drop during the run is said to be dropped")
                    dropped = True
            self.browser.script(let_go)
            time.sleep(0.01)
        self.assertTrue(dropped)
        self.assertEqual(statuses[:2], ["Reading 200 MB of files\u2026", "Making the files\u2026"][:len(statuses[:2])],
                         "the live status speaks when the run starts and makes its files, never at each share")
        self.assertLessEqual(len(statuses), 2, statuses)
        self.assertIn("Reading the files: 0 % of 200 MB", shares[0])
        self.assertGreater(len(shares), 5, f"the share read was shown as it grew: {shares}")
        self.assertEqual(self.browser.script("Blob.prototype.arrayBuffer = hiresgenRead; return hiresgenHeld.length"), 0)
        self.assertEqual(state["both"], expected["both"])
        self.assertEqual(state["state"], "done")
        for o in state["outputs"]:
            name = o["download"]
            if name in ("vgahires.grb", "vesa800.grb"):
                self.assertEqual(self.blob(o["href"], digest=True), digest, name)
            else:
                self.assertEqual(self.blob(o["href"]), expected["made"][name], name)
        # The zip of 400 MB is too large to hand over: its central directory,
        # at its end, is read in the page.
        grb_crc = 0
        for b in blocks:
            grb_crc = zlib.crc32(b, grb_crc)
        want = {n: (zlib.crc32(d), len(d)) for n, d in expected["made"].items()}
        want.update({n: (grb_crc, 200 << 20) for n in ("vgahires.grb", "vesa800.grb")})
        tail = bytes(self.browser.async_script("""
            const done = arguments[arguments.length - 1];
            const zip = window.hiresgenTest.made.get(arguments[0]);
            zip.slice(zip.size - 4096).arrayBuffer().then((b) => done([...new Uint8Array(b)]), (e) => done([]));""",
                                               state["zip"]["href"]))
        count, size = struct.unpack("<HI", tail[-22 + 10:-22 + 16])
        at, entries = len(tail) - 22 - size, {}
        for _ in range(count):
            self.assertEqual(tail[at:at + 4], b"PK\x01\x02", "a central directory entry")
            crc, _, usize, length = struct.unpack("<IIIH", tail[at + 16:at + 30])
            entries[tail[at + 46:at + 46 + length].decode()] = (crc, usize)
            at += 46 + length
        self.assertEqual(entries, want, "the zip's sizes and CRC-32s")
        # A run stopped while it reads: nothing made, the page ready again.
        self.browser.script("""
            window.hiresgenHeld = [];
            Blob.prototype.arrayBuffer = function () { return new Promise((r) => hiresgenHeld.push(() => r(hiresgenRead.call(this)))); };""")
        self.browser.click("convert")
        self.wait(lambda s: s["stop"] and s["share"], "the first share read")
        self.browser.click("stop")
        stopped = ("idle", "Stopped: nothing was made. Press Convert to run it again.", [], None, False, True, [])
        state = self.state()
        self.assertEqual((state["state"], state["status"], state["outputs"], state["zip"], state["stop"], state["convert"], state["disabled"]),
                         stopped)
        self.browser.script(let_go + "Blob.prototype.arrayBuffer = hiresgenRead;")
        state = self.state()
        self.assertEqual((state["state"], state["status"], state["outputs"], state["zip"]), stopped[:4], "after its reads were let go")
        self.assertNoRequest()


if __name__ == "__main__":
    main(__file__, globals())
