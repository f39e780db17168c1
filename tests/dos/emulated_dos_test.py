"""hiresgen.com under the emulated DOS, against the POSIX build.

Every DOS failure path runs here: a read error in each kind of input, a full
disk under each kind of output, a failing create, open, delete and close,
and a full standard output; each is compared with the POSIX program on the
same inputs with the nearest fault POSIX can make. Complete runs, over
outputs that share a file with an input as host links do, are compared with
POSIX's complete run. Then the refusals: an 8086, an 80286 and too little
memory. Last, the instructions of a full run are counted.

Run by CTest with HIRESGEN, HIRESGEN_COM, HIRESGEN_ELF and SAMPLE_DIR set,
one group (a class below) per test: "emulated_dos_test.py Links";
"emulated_dos_test.py --list" names every group, one a line, for CTest to
register, and needs neither the environment nor Unicorn. Where
Unicorn is missing or does not import, it says which and exits 77, which
CTest reports as skipped; under HIRESGEN_REQUIRE_ALL=1 it exits 1 instead.
"""

import ast
import importlib.util
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest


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


if importlib.util.find_spec("unicorn") is None:
    cannot_run("python3-unicorn is not installed (apt-get install python3-unicorn): the emulated DOS is not run")
try:
    import unicorn  # noqa: F401
except Exception as e:  # the package is there, but something it needs is not
    cannot_run(f"python3-unicorn does not import ({type(e).__name__}: {e}): the emulated DOS is not run")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from emulated_dos import Dos, DosFailure, Fault, Result, dos_name, writable_start  # noqa: E402

HIRESGEN = os.environ["HIRESGEN"]
COM = pathlib.Path(os.environ["HIRESGEN_COM"]).read_bytes()
WRITABLE = writable_start(os.environ["HIRESGEN_ELF"])
SAMPLE = pathlib.Path(os.environ["SAMPLE_DIR"])
INPUT_NAMES = ("EGAHIRES.DRV", "setup.exe", "egahires.grb", "egahires.lgo")
INSTRUCTION_TARGET = 2_000_000


def sample():
    return {name: (SAMPLE / name).read_bytes() for name in INPUT_NAMES}


def run_posix(inputs, arrange=lambda d: None, stdout_full=False):
    """The POSIX program in a fresh directory; files come back under their
    DOS names, all but links and directories, which stand for a fault."""
    with tempfile.TemporaryDirectory() as d:
        for name, data in inputs.items():
            (pathlib.Path(d) / name).write_bytes(data)
        arrange(pathlib.Path(d))
        with open("/dev/full", "wb") as full:
            p = subprocess.run([HIRESGEN], cwd=d, stdout=full if stdout_full else subprocess.PIPE,
                               stderr=subprocess.PIPE)
        files = {dos_name(f.name): f.read_bytes() for f in pathlib.Path(d).iterdir()
                 if f.is_file() and not f.is_symlink()}
        return Result(p.returncode, p.stdout or b"", p.stderr, files)


def run_dos(inputs, **options):
    return Dos(COM, WRITABLE, inputs, **options).run()


def link(name, target):
    return lambda d: (d / name).unlink(missing_ok=True) or (d / name).symlink_to(target)


def directory(name):
    return lambda d: (d / name).unlink(missing_ok=True) or (d / name).mkdir()


class FailurePaths(unittest.TestCase):
    """Each row: the fault on DOS, the nearest fault on POSIX, and the DOS
    files that differ from POSIX's, with what they must hold (None: absent)."""

    def setUp(self):
        self.inputs = sample()
        self.complete = run_posix(self.inputs)
        self.assertEqual(self.complete.status, 0)

    def rows(self):
        whole = self.complete.files
        i = self.inputs
        return [
            ("driver read error", {"EGAHIRES.DRV": Fault(read_fails_after=100)},
             link("EGAHIRES.DRV", "/proc/self/mem"), {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            ("setup read error", {"setup.exe": Fault(read_fails_after=10)},
             link("setup.exe", "/proc/self/mem"), {"SETUP.EXE": i["setup.exe"]}),
            ("companion read error", {"egahires.lgo": Fault(read_fails_after=5)},
             link("egahires.lgo", "/proc/self/mem"),
             {"EGAHIRES.LGO": i["egahires.lgo"], "VGAHIRES.LGO": i["egahires.lgo"][:5]}),
            ("driver disk full", {"VGAHIRES.DRV": Fault(disk_full_after=100)},
             link("VGAHIRES.DRV", "/dev/full"), {"VGAHIRES.DRV": whole["VGAHIRES.DRV"][:100]}),
            ("setup disk full", {"vgasetup.exe": Fault(disk_full_after=10)},
             link("vgasetup.exe", "/dev/full"), {"VGASETUP.EXE": whole["VGASETUP.EXE"][:10]}),
            ("copy disk full", {"vesa800.grb": Fault(disk_full_after=100)},
             link("vesa800.grb", "/dev/full"), {"VESA800.GRB": whole["VESA800.GRB"][:100]}),
            ("driver close fails", {"VESA800.DRV": Fault(close_fails=True)},
             link("VESA800.DRV", "/dev/full"), {"VESA800.DRV": whole["VESA800.DRV"]}),
            ("copy close fails", {"vgahires.lgo": Fault(close_fails=True)},
             link("vgahires.lgo", "/dev/full"), {"VGAHIRES.LGO": whole["VGAHIRES.LGO"]}),
            ("setup create fails", {"vgasetup.exe": Fault(create_fails=True)},
             directory("vgasetup.exe"), {"VGASETUP.EXE": None}),
            ("copy create fails", {"vgahires.grb": Fault(create_fails=True)},
             directory("vgahires.grb"), {"VGAHIRES.GRB": None}),
            ("companion open fails", {"egahires.grb": Fault(open_fails=True)},
             directory("egahires.grb"), {"EGAHIRES.GRB": i["egahires.grb"]}),
        ]

    def test_each_fault_as_on_posix(self):
        for what, faults, arrange, differs in self.rows():
            with self.subTest(what):
                expected = run_posix(self.inputs, arrange)
                got = run_dos(self.inputs, faults=faults)
                self.assertEqual(expected.status, 1)
                self.assertEqual(got.status, expected.status)
                self.assertEqual(got.stdout, expected.stdout)
                self.assertEqual(got.stderr, expected.stderr)
                for name, data in differs.items():
                    expected.files.pop(name, None)
                    self.assertEqual(got.files.pop(name, None), data, name)
                self.assertEqual(got.files, expected.files)

    def test_full_standard_output_is_said_after_every_file(self):
        expected = run_posix(self.inputs, stdout_full=True)
        got = run_dos(self.inputs, stdout_room=50)
        self.assertEqual(got.status, 1)
        self.assertEqual(got.status, expected.status)
        self.assertEqual(got.stderr, b"Could not write to standard output.\r\n")
        self.assertEqual(got.stderr, expected.stderr)
        self.assertEqual(got.stdout, self.complete.stdout[:50])
        self.assertEqual(got.files, self.complete.files)

    def test_refused_delete_leaves_the_old_file(self):
        """Access denied on the delete of an output's name is that output's
        create failure, and the file under the name stays as it was."""
        old = b"an old VESA driver"
        expected = run_posix(self.inputs, directory("VESA800.DRV"))
        got = run_dos({**self.inputs, "VESA800.DRV": old}, faults={"VESA800.DRV": Fault(delete_fails=True)})
        self.assertEqual((expected.status, expected.stderr), (1, b"Cannot open VESA800.DRV for write.\r\n"))
        self.assertEqual((got.status, got.stdout, got.stderr), (1, expected.stdout, expected.stderr))
        self.assertEqual(got.files.pop("VESA800.DRV"), old)
        self.assertEqual(got.files, expected.files)


class CompleteRuns(unittest.TestCase):
    """Whole runs, over outputs that share a file with an input as a host
    link does, and over inputs that the scans meet at their edges. Each is
    POSIX's complete run over the same inputs without links: every input
    intact, every output correct, status 0."""

    def rows(self):
        i = sample()
        with_exe = {**i, "EGAHIRES.EXE": i["EGAHIRES.DRV"][::-1]}
        return [
            ("no links", i, {}),
            ("drivers linked to the EGA driver", i, {"VGAHIRES.DRV": "EGAHIRES.DRV", "VESA800.DRV": "EGAHIRES.DRV"}),
            ("setup output linked to setup.exe", i, {"vgasetup.exe": "setup.exe"}),
            ("copies linked as after de-duplication", i,
             {"vgahires.grb": "egahires.grb", "vesa800.grb": "egahires.grb",
              "vgahires.lgo": "egahires.lgo", "vesa800.lgo": "egahires.lgo"}),
            ("driver output linked to EGAHIRES.EXE while the .DRV is read", with_exe,
             {"VGAHIRES.DRV": "EGAHIRES.EXE"}),
            # A first byte at the last start offset: the scan's final call
            # searches zero bytes.
            ("pattern's first byte at the last start offset",
             {**i, "EGAHIRES.DRV": i["EGAHIRES.DRV"] + bytes.fromhex("60 90")}, {}),
        ]

    def test_each_as_posix_without_links(self):
        for what, inputs, links in self.rows():
            with self.subTest(what):
                expected = run_posix(inputs)
                self.assertEqual(expected.status, 0)
                got = run_dos(inputs, links=links)
                self.assertEqual((got.status, got.stdout, got.stderr), (0, expected.stdout, b""))
                self.assertEqual(got.files, expected.files)


class Refusals(unittest.TestCase):
    def assert_refused(self, message, **options):
        inputs = sample()
        got = run_dos(inputs, **options)
        self.assertEqual(got.status, 1)
        self.assertEqual(got.stderr, message)
        self.assertEqual(got.stdout, b"")
        self.assertEqual(got.services, [0x40, 0x4C], "it opens no file")
        self.assertEqual(set(got.files), {dos_name(n) for n in inputs})
        return got

    def test_older_cpus_are_refused_in_8086_code(self):
        for cpu in ("8086", "286"):
            with self.subTest(cpu):
                got = self.assert_refused(b"hiresgen needs an 80386 or later.\r\n", cpu=cpu)
                for code in got.instructions_before_first_service:
                    at = 0
                    while code[at] in (0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3):
                        at += 1
                    self.assertNotIn(code[at], (0x66, 0x67, 0x0F), f"{code.hex()} is not 8086 code")

    def test_less_than_64_kb_is_refused(self):
        for paragraphs in (0x0B20, 0x0FFF):  # 44.5 KiB, and one paragraph short
            with self.subTest(paragraphs=hex(paragraphs)):
                self.assert_refused(b"hiresgen needs 64 KB of free memory.\r\n", paragraphs=paragraphs)

    def test_exactly_64_kb_is_enough(self):
        inputs = sample()
        got = run_dos(inputs, paragraphs=0x1000)
        expected = run_posix(inputs)
        self.assertEqual((got.status, got.stdout, got.files), (0, expected.stdout, expected.files))


class Guards(unittest.TestCase):
    """The emulated DOS itself: each guard stops a tiny hand-assembled
    program that breaks its rule."""

    EXIT = bytes.fromhex("B8004C CD21")  # MOV AX,4C00h; INT 21h

    def assert_stopped(self, code, why, **options):
        with self.assertRaisesRegex(DosFailure, why):
            Dos(code, 0x100 + len(code), {"A.TXT": b"x"}, **options).run()

    def test_each_guard_stops_a_program(self):
        open_a = bytes.fromhex("BA0D01 B8003D CD21") + self.EXIT + b"A.TXT\0"  # the name at 010Dh
        rows = [
            ("a write into its code", bytes.fromhex("C606000190") + self.EXIT, "outside the program's data"),
            ("a write past its memory", bytes.fromhex("B80090 8EC0 26C606000001") + self.EXIT,
             "outside the program's data"),
            ("another service", bytes.fromhex("B402 CD21") + self.EXIT, "service 02h"),
            ("another interrupt", bytes.fromhex("CD10") + self.EXIT, "interrupt 10h"),
            ("a handle left open", open_a, "handles left open"),
            ("a delete of an open file", bytes.fromhex("BA1101 B8003D CD21 B441 CD21") + self.EXIT + b"A.TXT\0",
             "a delete of A.TXT, which is open"),
            ("no end", bytes.fromhex("EBFE"), "instruction limit"),
        ]
        for what, code, why in rows:
            with self.subTest(what):
                self.assert_stopped(code, why, instruction_limit=10_000)

    def test_a_program_that_keeps_the_rules_runs(self):
        code = bytes.fromhex("B8014C CD21")  # exit with status 1
        self.assertEqual(Dos(code, 0x100 + len(code), {}).run().status, 1)


class Budget(unittest.TestCase):
    def test_full_run_instructions(self):
        """The sample's four files, each padded to 40000 bytes; each pass of
        a REP string instruction counts as one instruction."""
        inputs = sample()
        padding = {"EGAHIRES.DRV": b"\x90", "setup.exe": b"\0", "egahires.grb": b"\xA5", "egahires.lgo": b"\x5A"}
        for name, fill in padding.items():
            inputs[name] += fill * (40000 - len(inputs[name]))
        got = run_dos(inputs, count_instructions=True)
        expected = run_posix(inputs)
        self.assertEqual((got.status, got.stdout, got.files), (0, expected.stdout, expected.files))
        print(f"\nfull run over four 40000-byte inputs: {got.instructions} instructions "
              f"(target {INSTRUCTION_TARGET} or fewer)", file=sys.stderr)
        self.assertLessEqual(got.instructions, INSTRUCTION_TARGET)


if __name__ == "__main__":
    # A group that --list misses would never be registered, so never run.
    unlisted = sorted({name for name, value in list(globals().items())
                       if isinstance(value, type) and issubclass(value, unittest.TestCase)
                       and value is not unittest.TestCase} - set(groups()))
    if unlisted:
        print(f"--list does not name {', '.join(unlisted)}: CTest would not run them")
        sys.exit(1)
    unittest.main(verbosity=2)
