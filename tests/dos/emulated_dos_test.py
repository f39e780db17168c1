"""hiresgen.com under the emulated DOS, against the POSIX build.

Every DOS failure path runs here: a read error in each kind of input, a full
disk under each kind of output, a failing create, open, delete and close,
what an emulator over a host directory does (a delete that leaves the file,
writes or the whole file lost at close, too few free clusters for an output
and its directory, a read-only file its delete would remove, a file it may
not write), and a full standard output; each is compared with the POSIX
program on the same inputs with the nearest fault POSIX can make. A report
in a file on a drive that fills stops where it has no cluster. Complete
runs, over outputs that share a file with an input as host links do, under
two host spellings, over empty inputs, a 70000-byte companion, and its own
outputs with one cluster free, are compared with POSIX's complete run, and
command tails with its arguments. Then the refusals: an 8086, an 80286 and
too little memory. A rerun is cut after each of its int 21h calls, on
DOS 2.11, 3.30 and 5.0, and run again over what each cut left. Last, the
instructions of a full run are counted.

Run by CTest with HIRESGEN, HIRESGEN_COM, HIRESGEN_ELF and MAKE_SAMPLE set,
one group (a class below) per test: "emulated_dos_test.py Links";
"emulated_dos_test.py --list" names every group, one a line, for CTest to
register, and needs neither the environment nor Unicorn. Where
Unicorn is missing or does not import, it says which and exits 77, which
CTest reports as skipped; under HIRESGEN_REQUIRE_ALL=1 it exits 1 instead.

Replacing holds what moving aside must get right: the report redirected into
an output's name or an input's, an input that is a host link to an output's
name, a failed output that puts the old file back, a user's file on a full
disk, a volume label spelled as an output's name, every aside name taken. Its guards fail a run that truncates with 3Ch, deletes or
renames an open file or standard output's, leaves a name it moved a file to
without trying to move it back, or writes the report other than where it
stood; Guards shows each check of the emulated DOS stopping a hand-made
program that breaks it. The POSIX program's nearest faults are a directory
that holds a file under an output's name, and a file size limit
(RLIMIT_FSIZE) for a full disk.
"""

import atexit
import importlib.util
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest


# What the Python tests share: beside this script, or in tests/ above it.
sys.path[:0] = [str(pathlib.Path(__file__).resolve().parent), str(pathlib.Path(__file__).resolve().parent.parent)]
from unittest_groups import answer_list, cannot_run, main  # noqa: E402

answer_list(__file__)

if importlib.util.find_spec("unicorn") is None:
    cannot_run("python3-unicorn is not installed (apt-get install python3-unicorn): the emulated DOS is not run")
try:
    import unicorn  # noqa: F401
except Exception as e:  # the package is there, but something it needs is not
    cannot_run(f"python3-unicorn does not import ({type(e).__name__}: {e}): the emulated DOS is not run")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from emulated_dos import (CLUSTER_BYTES, NOW, Dos, DosFailure, Fault, Result, clusters, data_end,  # noqa: E402
                          dos_name, writable_start)

HIRESGEN = os.environ["HIRESGEN"]
COM = pathlib.Path(os.environ["HIRESGEN_COM"]).read_bytes()
WRITABLE = writable_start(os.environ["HIRESGEN_ELF"])
DATA_END = data_end(os.environ["HIRESGEN_ELF"])
# A fresh sample from the build's generator: the inputs alone, by their names.
SAMPLE = pathlib.Path(tempfile.mkdtemp(prefix="hiresgen-sample."))
atexit.register(shutil.rmtree, SAMPLE, True)
subprocess.run([os.environ["MAKE_SAMPLE"], str(SAMPLE)], check=True)
INPUT_NAMES = tuple(sorted(p.name for p in SAMPLE.iterdir()))
INSTRUCTION_TARGET = 2_000_000


def sample():
    return {name: (SAMPLE / name).read_bytes() for name in INPUT_NAMES}


def run_posix(inputs, arrange=lambda d: None, stdout_full=False, file_size_limit=None, args=()):
    """The POSIX program in a fresh directory; files come back under their
    DOS names, all but links and directories, which stand for a fault. With
    a file size limit, every write past it fails, as on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    with tempfile.TemporaryDirectory() as d:
        for name, data in inputs.items():
            (pathlib.Path(d) / name).write_bytes(data)
        arrange(pathlib.Path(d))
        with open("/dev/full", "wb") as full:
            p = subprocess.run([HIRESGEN, *args], cwd=d, stdout=full if stdout_full else subprocess.PIPE,
                               stderr=subprocess.PIPE, preexec_fn=None if file_size_limit is None else limit)
        files = {dos_name(f.name): f.read_bytes() for f in pathlib.Path(d).iterdir()
                 if f.is_file() and not f.is_symlink()}
        return Result(p.returncode, p.stdout or b"", p.stderr, files)


def run_dos(inputs, **options):
    return Dos(COM, WRITABLE, inputs, **options).run()


def link(name, target):
    return lambda d: (d / name).unlink(missing_ok=True) or (d / name).symlink_to(target)


def directory(name):
    return lambda d: (d / name).unlink(missing_ok=True) or (d / name).mkdir()


def blocked(name):
    """A directory that holds a file: no output can be made under its name."""
    return lambda d: directory(name)(d) or (d / name / "KEEP").write_bytes(b"")


def padded(inputs, name, size):
    """Inputs with one of them grown to size bytes, so that a file size
    limit below that lets every output before it through whole."""
    return {**inputs, name: inputs[name] + bytes(size - len(inputs[name]))}


class FailurePaths(unittest.TestCase):
    """Each row: the inputs, the fault on DOS, the nearest fault on POSIX,
    and the DOS files that differ from POSIX's, with what they must hold
    (None: absent), given the files of a complete run over those inputs."""

    def rows(self):
        i = sample()
        old = b"an old VESA driver"
        big_setup, big_grb, big_lgo = (padded(i, n, 1000) for n in ("setup.exe", "egahires.grb", "egahires.lgo"))
        huge_grb = padded(i, "egahires.grb", 70000)
        converted = sum(clusters(len(i[n])) for n in ("EGAHIRES.DRV", "EGAHIRES.DRV", "setup.exe"))
        # Rows without a file size limit run POSIX with a POSIX fault of its own.
        return [
            ("driver read error", i, {"faults": {"EGAHIRES.DRV": Fault(read_fails_after=100)}},
             {"arrange": link("EGAHIRES.DRV", "/proc/self/mem")}, lambda w: {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            ("setup read error", i, {"faults": {"setup.exe": Fault(read_fails_after=10)}},
             {"arrange": link("setup.exe", "/proc/self/mem")}, lambda w: {"SETUP.EXE": i["setup.exe"]}),
            ("companion read error", i, {"faults": {"egahires.lgo": Fault(read_fails_after=5)}},
             {"arrange": link("egahires.lgo", "/proc/self/mem")},
             lambda w: {"EGAHIRES.LGO": i["egahires.lgo"], "VGAHIRES.LGO": None}),
            ("driver disk full", i, {"faults": {"VGAHIRES.DRV": Fault(disk_full_after=100)}},
             {"file_size_limit": 100}, lambda w: {"VGAHIRES.DRV": None}),
            ("setup disk full", big_setup, {"faults": {"vgasetup.exe": Fault(disk_full_after=400)}},
             {"file_size_limit": 400}, lambda w: {"VGASETUP.EXE": None}),
            ("copy disk full", big_grb, {"faults": {"vgahires.grb": Fault(disk_full_after=400)}},
             {"file_size_limit": 400}, lambda w: {"VGAHIRES.GRB": None}),
            ("driver close fails", i, {"faults": {"VGAHIRES.DRV": Fault(close_fails=True)}},
             {"file_size_limit": 100}, lambda w: {"VGAHIRES.DRV": None}),
            ("copy close fails", big_lgo, {"faults": {"vgahires.lgo": Fault(close_fails=True)}},
             {"file_size_limit": 400}, lambda w: {"VGAHIRES.LGO": None}),
            ("setup create fails", i, {"faults": {"vgasetup.exe": Fault(create_fails=True)}},
             {"arrange": blocked("vgasetup.exe")}, lambda w: {"VGASETUP.EXE": None}),
            ("copy create fails", i, {"faults": {"vgahires.grb": Fault(create_fails=True)}},
             {"arrange": blocked("vgahires.grb")}, lambda w: {"VGAHIRES.GRB": None}),
            ("companion open fails", i, {"faults": {"egahires.grb": Fault(open_fails=True)}},
             {"arrange": directory("egahires.grb")}, lambda w: {"EGAHIRES.GRB": i["egahires.grb"]}),
            # An input in which the place cannot be moved, to its end for its
            # length and back, counts as one that does not open.
            ("a driver in which the place cannot be moved", i, {"faults": {"EGAHIRES.DRV": Fault(seek_fails=True)}},
             {"arrange": directory("EGAHIRES.DRV")}, lambda w: {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            ("a driver that cannot be moved back to its start", i,
             {"faults": {"EGAHIRES.DRV": Fault(rewind_fails=True)}},
             {"arrange": directory("EGAHIRES.DRV")}, lambda w: {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            # An input that opens to a device, which a read may wait on for
            # ever, does not open.
            ("a device under EGAHIRES.DRV", i, {"devices": ("EGAHIRES.DRV",)},
             {"arrange": directory("EGAHIRES.DRV")}, lambda w: {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            # A refused move aside is the output's create failure; the file
            # under the name stays as it was.
            ("move aside refused", {**i, "VESA800.DRV": old}, {"faults": {"VESA800.DRV": Fault(rename_fails=5)}},
             {"arrange": blocked("VESA800.DRV")}, lambda w: {"VESA800.DRV": old}),
            # A host that refuses a rename and says "not found", as DOSBox
            # does in a directory it may not write, or says it is done, over
            # a link to an input: the name still opens.
            ("move aside refused as not found, over a link to setup.exe", i,
             {"links": {"vgasetup.exe": "setup.exe"}, "faults": {"vgasetup.exe": Fault(rename_fails=2)}},
             {"arrange": blocked("vgasetup.exe")}, lambda w: {"VGASETUP.EXE": i["setup.exe"]}),
            ("every move aside answered as done and not made, a copy linked to its input", i,
             {"links": {"vgahires.grb": "egahires.grb"}, "faults": {"*": Fault(rename_ignored=True)}},
             {"arrange": blocked("vgahires.grb")}, lambda w: {"VGAHIRES.GRB": i["egahires.grb"]}),
            # Bytes that the emulator drops at a close that says all is well.
            ("driver's writes lost at close", i, {"faults": {"VGAHIRES.DRV": Fault(kept_at_close=0)}},
             {"file_size_limit": 100}, lambda w: {"VGAHIRES.DRV": None}),
            ("copy's writes cut short at close", big_lgo, {"faults": {"vgahires.lgo": Fault(kept_at_close=5)}},
             {"file_size_limit": 400}, lambda w: {"VGAHIRES.LGO": None}),
            # Short by 64 KiB exactly: the length is compared whole.
            ("a 70000-byte copy's writes cut short at close by 65536 bytes", huge_grb,
             {"faults": {"vgahires.grb": Fault(kept_at_close=70000 - 65536)}}, {"file_size_limit": 40500},
             lambda w: {"VGAHIRES.GRB": None}),
            # An input whose handle does not close at the look is taken as
            # one that does not open.
            ("a driver whose handle does not close", i, {"faults": {"EGAHIRES.DRV": Fault(close_fails=True)}},
             {"arrange": directory("EGAHIRES.DRV")}, lambda w: {"EGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            # No free cluster, or a drive that does not say: nothing is made.
            ("no free cluster", i, {"free_clusters": 0}, {"file_size_limit": 0}, lambda w: {"VGAHIRES.DRV": None}),
            ("free space unknown", i, {"free_clusters": None}, {"file_size_limit": 0},
             lambda w: {"VGAHIRES.DRV": None}),
            # Exactly the clusters an output takes, and a directory whose last
            # cluster is full: its create would take one of them, leaving the
            # file's last bytes none. Nothing is made.
            ("the driver's clusters free, none for its full directory", i,
             {"free_clusters": clusters(len(i["EGAHIRES.DRV"])), "directory_room": 0}, {"file_size_limit": 0},
             lambda w: {"VGAHIRES.DRV": None}),
            # A copy's size is its companion's length, high word and all.
            ("a 70000-byte companion's clusters free for its copy, none spare", huge_grb,
             {"free_clusters": converted + clusters(70000)}, {"file_size_limit": 40500},
             lambda w: {"VGAHIRES.GRB": None}),
            # A host file that the emulator may not write, and would delete:
            # refused, as the Linux build refuses it, and left as it was.
            ("a host file the emulator may not write under a driver output's name", {**i, "VESA800.DRV": old},
             {"faults": {"VESA800.DRV": Fault(write_denied=True)}}, {"arrange": blocked("VESA800.DRV")},
             lambda w: {"VESA800.DRV": old}),
            # A name that does not open, for want of access, is not gone: a
            # create over a link would truncate the input.
            ("an output's name that does not open, over a link to setup.exe", i,
             {"links": {"vgasetup.exe": "setup.exe"}, "faults": {"vgasetup.exe": Fault(open_fails=True)}},
             {"arrange": blocked("vgasetup.exe")}, lambda w: {"VGASETUP.EXE": i["setup.exe"]}),
            ("driver lost whole at its close", i, {"faults": {"VGAHIRES.DRV": Fault(gone_at_close=True)}},
             {"file_size_limit": 100}, lambda w: {"VGAHIRES.DRV": None}),
            # A read-only file, which an emulator's delete would remove: the
            # program leaves it, as DOS itself would.
            ("read-only file under a driver output's name", {**i, "VESA800.DRV": old},
             {"faults": {"VESA800.DRV": Fault(read_only=True)}, "ignores_read_only": True},
             {"arrange": blocked("VESA800.DRV")}, lambda w: {"VESA800.DRV": old}),
            ("read-only file under a copy's name", {**i, "vesa800.lgo": old},
             {"faults": {"vesa800.lgo": Fault(read_only=True)}, "ignores_read_only": True},
             {"arrange": blocked("vesa800.lgo")}, lambda w: {"VESA800.LGO": old}),
        ]

    def test_each_fault_as_on_posix(self):
        for what, inputs, dos, posix, differs in self.rows():
            with self.subTest(what):
                whole = run_posix({n: b for n, b in inputs.items() if n in INPUT_NAMES})
                self.assertEqual(whole.status, 0)
                expected = run_posix({n: b for n, b in inputs.items() if n in INPUT_NAMES}, **posix)
                got = run_dos(inputs, **dos)
                self.assertEqual(expected.status, 1)
                self.assertEqual(got.status, expected.status)
                self.assertEqual(got.stdout, expected.stdout)
                self.assertEqual(got.stderr, expected.stderr)
                for name, data in differs(whole.files).items():
                    expected.files.pop(name, None)
                    self.assertEqual(got.files.pop(name, None), data, name)
                self.assertEqual(got.files, expected.files)

    def test_a_report_in_a_file_stops_at_its_drives_last_cluster(self):
        """HIRESGEN >> A:\LOG on a full floppy: the report goes on to the
        end of its last cluster and stops at the first line that would need
        another, though a later, shorter one would fit; every file is made."""
        inputs = sample()
        complete = run_posix(inputs)
        lines = complete.stdout.splitlines(keepends=True)
        crossing = next(n for n in range(len(lines) - 1) if len(lines[n + 1]) < len(lines[n]))
        before = b"".join(lines[:crossing])
        got = run_dos(inputs, stdout_file="A", drives={"A": 0},
                      stdout_at=CLUSTER_BYTES - len(before) - len(lines[crossing]) + 1)
        self.assertEqual((got.status, got.stdout), (1, before))
        self.assertEqual(got.stderr, b"Could not write to standard output.\r\n")
        self.assertEqual(got.files, complete.files)

    def test_a_report_on_a_full_drive_stops_at_its_first_line_over_old_outputs(self):
        """HIRESGEN > B:\\REPORT.TXT with B: full, from a directory whose old
        outputs are moved aside, replaced and deleted: the report's drive
        is the one asked, and nothing of the report is written, also where
        the first answer for B: comes from C:'s table, as DOSBox 0.74 gives
        it after a file on C: changed."""
        earlier = {n: b for n, b in run_posix(sample()).files.items() if n not in map(dos_name, INPUT_NAMES)}
        for what, old, stale in (("no old output", {}, False),
                                 ("an old VGA driver", {"VGAHIRES.DRV": b"an old VGA driver"}, False),
                                 ("every output from an earlier run", earlier, False),
                                 ("a first answer from another drive's table", {}, True),
                                 ("every output from an earlier run, and answers from another drive's table",
                                  earlier, True)):
            with self.subTest(what):
                inputs = {**sample(), **old}
                complete = run_posix(inputs)
                got = run_dos(inputs, stdout_file="B", drives={"B": 0}, stale_free_space=stale)
                self.assertEqual((got.status, got.stdout), (1, b""))
                self.assertEqual(got.stderr, b"Could not write to standard output.\r\n")
                self.assertEqual(got.files, complete.files)

    def test_a_report_on_the_outputs_drive_is_checked_as_they_fill_it(self):
        """The report's file fills its cluster with the first block; the
        VGA driver's directory then takes the one cluster that its file
        leaves. The next line of the report, and the next output, find
        none."""
        inputs = sample()
        complete = run_posix(inputs)
        block = complete.stdout[:complete.stdout.index(b"Creating VESA800.")]
        vga = complete.files["VGAHIRES.DRV"]
        got = run_dos(inputs, stdout_file="C", stdout_at=CLUSTER_BYTES - len(block),
                      free_clusters=clusters(len(vga)) + 1, directory_room=0)
        self.assertEqual((got.status, got.stdout), (1, block))
        self.assertEqual(got.stderr, b"Could not write to VESA800.DRV.\r\nCould not write to standard output.\r\n")
        self.assertEqual(got.files, {**{dos_name(n): b for n, b in inputs.items()}, "VGAHIRES.DRV": vga})

    def test_full_standard_output_is_said_after_every_file(self):
        inputs = sample()
        complete = run_posix(inputs)
        expected = run_posix(inputs, stdout_full=True)
        got = run_dos(inputs, stdout_room=50)
        self.assertEqual(got.status, 1)
        self.assertEqual(got.status, expected.status)
        self.assertEqual(got.stderr, b"Could not write to standard output.\r\n")
        self.assertEqual(got.stderr, expected.stderr)
        self.assertEqual(got.stdout, complete.stdout[:50])
        self.assertEqual(got.files, complete.files)


class CompleteRuns(unittest.TestCase):
    """Whole runs, over outputs that share a file with an input as a host
    link does, and over inputs that the scans meet at their edges. Each is
    POSIX's complete run over the same inputs without links: every input
    intact, every output correct, status 0."""

    def rows(self):
        i = sample()
        with_exe = {**i, "EGAHIRES.EXE": i["EGAHIRES.DRV"][::-1]}
        whole = run_posix(i)
        made = {n: b for n, b in whole.files.items() if n not in {dos_name(n) for n in i}}
        return [
            ("no links", i, {}),
            ("drivers linked to the EGA driver", i, {"VGAHIRES.DRV": "EGAHIRES.DRV", "VESA800.DRV": "EGAHIRES.DRV"}),
            ("setup output linked to setup.exe", i, {"vgasetup.exe": "setup.exe"}),
            ("copies linked as after de-duplication", i,
             {"vgahires.grb": "egahires.grb", "vesa800.grb": "egahires.grb",
              "vgahires.lgo": "egahires.lgo", "vesa800.lgo": "egahires.lgo"}),
            ("driver output linked to EGAHIRES.EXE while the .DRV is read", with_exe,
             {"VGAHIRES.DRV": "EGAHIRES.EXE"}),
            # Two host spellings, as two runs or a de-duplication leave
            # them: after the first is deleted, the name reaches the second.
            ("a copy under two spellings, both linked to its input", i,
             {"vgahires.grb": ("egahires.grb", "egahires.grb")}),
            ("every output under two spellings, each linked to an input", i,
             {"VGAHIRES.DRV": ("EGAHIRES.DRV", "EGAHIRES.DRV"), "VESA800.DRV": ("EGAHIRES.DRV", "setup.exe"),
              "vgasetup.exe": ("setup.exe", "setup.exe"), "vgahires.grb": ("egahires.grb", "egahires.lgo"),
              "vesa800.grb": ("egahires.grb", "egahires.grb"), "vgahires.lgo": ("egahires.lgo", "egahires.lgo"),
              "vesa800.lgo": ("egahires.lgo", "egahires.grb")}),
            # A first byte at the last start offset: the scan's final call
            # searches zero bytes.
            ("pattern's first byte at the last start offset",
             {**i, "EGAHIRES.DRV": i["EGAHIRES.DRV"] + bytes.fromhex("60 90")}, {}),
            # Empty files give empty outputs, with no write of 0 bytes.
            ("an empty setup.exe and an empty companion", {**i, "setup.exe": b"", "egahires.lgo": b""}, {}),
            # Each driver job says, as POSIX does, that it made a plain copy.
            ("a driver of another version, which holds no pattern", {**i, "EGAHIRES.DRV": b"another version"}, {}),
            # A length from 4202h past 64 KiB, the high word included.
            ("a 70000-byte companion", padded(i, "egahires.grb", 70000), {}),
            # Each old output's clusters are free again once it is deleted,
            # before the room for the new one is judged.
            ("a second run over its own outputs with one cluster free", {**i, **made}, {}, {"free_clusters": 1}),
            # The same where each new name needs a cluster for the directory:
            # the old file must go before the create takes it.
            ("a second run over its own outputs with one cluster free and a full directory", {**i, **made}, {},
             {"free_clusters": 1, "directory_room": 0}),
            # 3Ch, once each name is shown free: 5Bh is of DOS 3.
            ("a second run over its own outputs on DOS 2", {**i, **made}, {}, {"version": (2, 11)}),
            # 5Bh from DOS 3 on, the first that has it.
            ("a second run over its own outputs on DOS 3.30", {**i, **made}, {},
             {"version": (3, 30), "creates_new_only": True}),
            # An interrupted run's names are passed over and kept.
            ("a second run beside an interrupted run's HIRESGEN.~00 and ~01", {**i, **made, "HIRESGEN.~00": b"left",
                                                                              "HIRESGEN.~01": b"over"}, {}),
            # A create follows a host link to nothing: the link goes first.
            ("a host link to nothing under VESA800.DRV", i, {"VESA800.DRV": "ELSEWHERE.DRV"}),
            ("the report in a file on another drive with just the room it takes", i, {},
             {"stdout_file": "A", "drives": {"A": clusters(len(whole.stdout))}}),
        ]

    def test_each_as_posix_without_links(self):
        for what, inputs, links, *options in self.rows():
            with self.subTest(what):
                expected = run_posix(inputs)
                self.assertEqual(expected.status, 0)
                got = run_dos(inputs, links=links, **(options[0] if options else {}))
                self.assertEqual((got.status, got.stdout, got.stderr), (0, expected.stdout, expected.stderr))
                self.assertEqual(got.files, expected.files)


class Replacing(unittest.TestCase):
    """What stands under an output's name is moved aside and proved to take
    no input away before the new file is made, and stays, or comes back,
    when the run fails. Each row: the files, the DOS, the status, standard
    error, how much of a complete run's report is written, and the files
    that differ from the complete run's (None: absent)."""

    def rows(self):
        i = sample()
        whole = run_posix(i)
        made = {n: b for n, b in whole.files.items() if n not in {dos_name(n) for n in i}}
        old, old_vesa, user = b"an old VGA driver", b"an old VESA driver", b"the user's own file" * 40
        big = padded(i, "EGAHIRES.DRV", 3000)
        inputs = {dos_name(n): b for n, b in i.items()}
        before = lambda *names: {n: inputs.get(n) for n in names}  # noqa: E731
        first = "Creating VESA800."
        refused_report = lambda name: (  # noqa: E731
            f"{name}, the report redirected into an output's name", i, {"stdout_name": name}, 1,
            f"Standard output goes into {name}, an output: nothing is made.\r\n".encode(), None,
            {n: None for n in made} | {name: b""})
        into_input = lambda what, name, files, appends=True: (  # noqa: E731
            what, files, {"stdout_name": name, "stdout_appends": appends}, 1,
            f"Standard output goes into {dos_name(name)}, an input: nothing is made.\r\n".encode(), None,
            {n: None for n in made if n not in files} | ({} if appends else {name: b""}))
        return [
            # HIRESGEN >> INPUT: the report's file is told by its length, date
            # and time, which the input's share; > INPUT leaves it empty.
            into_input(">> EGAHIRES.DRV", "EGAHIRES.DRV", i),
            into_input(">> setup.exe", "setup.exe", i),
            into_input(">> egahires.lgo", "egahires.lgo", i),
            into_input("> egahires.grb", "egahires.grb", i, appends=False),
            into_input(">> setup.exe over old outputs", "setup.exe", {**i, **made}),
            # HIRESGEN > NAME: the file the report goes into is measured and
            # matched with what stands under each output's name.
            refused_report("VGAHIRES.LGO"),
            refused_report("VGAHIRES.DRV"),
            refused_report("VGASETUP.EXE"),
            # Of a length of its own: one with an input's length, date and
            # time would be told as that input.
            ("an old VESA driver appended to, as >> leaves it", {**i, "VESA800.DRV": old_vesa},
             {"stdout_name": "VESA800.DRV", "stdout_appends": True}, 1,
             b"Standard output goes into VESA800.DRV, an output: nothing is made.\r\n", None,
             {n: None for n in made} | {"VESA800.DRV": old_vesa}),
            # A file of its own as long as an old output is told from it by
            # its date and time.
            ("the report appended to a file as long as an old output's, written later", {
                **i, **made, "REPORT.TXT": bytes(len(made["VGAHIRES.LGO"]))},
             {"stdout_name": "REPORT.TXT", "stdout_appends": True, "when": {"REPORT.TXT": NOW}}, 0, b"", "",
             {"REPORT.TXT": bytes(len(made["VGAHIRES.LGO"])) + whole.stdout}),
            # Measured at the look, the report's file is left where it stood.
            ("the report written from the start of a longer file", {**i, "REPORT.TXT": b"x" * 9000},
             {"stdout_name": "REPORT.TXT", "stdout_at": 0}, 0, b"", "",
             {"REPORT.TXT": whole.stdout + b"x" * (9000 - len(whole.stdout))}),
            ("the report appended to a file past 64 KiB", {**i, "REPORT.TXT": b"x" * 70000},
             {"stdout_name": "REPORT.TXT", "stdout_appends": True}, 0, b"", "",
             {"REPORT.TXT": b"x" * 70000 + whole.stdout}),
            # A host link from an input to an output's name: the input no
            # longer opens once the name's file is moved aside, so it comes
            # back and the output is refused.
            ("EGAHIRES.DRV a host link to VGAHIRES.DRV, which holds the driver",
             {n: b for n, b in i.items() if n != "EGAHIRES.DRV"} | {"VGAHIRES.DRV": i["EGAHIRES.DRV"]},
             {"links": {"EGAHIRES.DRV": "VGAHIRES.DRV"}}, 1,
             b"VGAHIRES.DRV is the same file as EGAHIRES.DRV.\r\n", first,
             {n: None for n in made} | {"VGAHIRES.DRV": i["EGAHIRES.DRV"]}),
            # A link to nothing at the look does not open later, when an
            # output has made its far end.
            ("setup.exe a host link to nothing under VESA800.DRV at the look", {n: b for n, b in i.items()
                                                                                if n != "setup.exe"},
             {"links": {"setup.exe": "VESA800.DRV"}}, 1, b"Cannot open SETUP.EXE for read.\r\n",
             "Creating VGASETUP.", {n: None for n in made if n not in ("VGAHIRES.DRV", "VESA800.DRV")}
             | {"SETUP.EXE": made["VESA800.DRV"]}),
            # The same for the last input, a companion.
            ("egahires.lgo a host link to VESA800.LGO, which holds the companion",
             {n: b for n, b in i.items() if n != "egahires.lgo"} | {"VESA800.LGO": i["egahires.lgo"]},
             {"links": {"egahires.lgo": "VESA800.LGO"}}, 1, b"vesa800.lgo is the same file as EGAHIRES.LGO.\r\n", "",
             {"VESA800.LGO": i["egahires.lgo"]}),
            # A failed output: what stood under its name comes back.
            ("a full disk under the VGA driver, over an old one", {**i, "VGAHIRES.DRV": old},
             {"faults": {"VGAHIRES.DRV": Fault(disk_full_after=100)}}, 1, b"Could not write to VGAHIRES.DRV.\r\n",
             first, {n: None for n in made} | {"VGAHIRES.DRV": old}),
            # With just the room the output takes, the old file stays aside
            # while it is written, and comes back when the write fails.
            ("a full disk under the VGA driver, over an old one, with just the room the driver takes",
             {**i, "VGAHIRES.DRV": old}, {"faults": {"VGAHIRES.DRV": Fault(disk_full_after=100)},
                                          "free_clusters": clusters(len(made["VGAHIRES.DRV"])) + 1}, 1,
             b"Could not write to VGAHIRES.DRV.\r\n", first, {n: None for n in made} | {"VGAHIRES.DRV": old}),
            ("the VGA driver's writes lost at its close, over an old one", {**i, "VGAHIRES.DRV": old},
             {"faults": {"VGAHIRES.DRV": Fault(kept_at_close=0)}}, 1, b"Could not write to VGAHIRES.DRV.\r\n",
             first, {n: None for n in made} | {"VGAHIRES.DRV": old}),
            ("a companion's read error, over an old copy", {**i, "vgahires.lgo": old},
             {"faults": {"egahires.lgo": Fault(read_fails_after=5)}}, 1, b"Could not read egahires.lgo.\r\n", "",
             {"VGAHIRES.LGO": old, "VESA800.GRB": None, "VESA800.LGO": None}),
            # A user's file under an output's name, on a disk with room for
            # neither it and the output nor the output alone: it is kept.
            ("a user's file under VESA800.DRV on a full disk", {**big, "VESA800.DRV": user},
             {"free_clusters": clusters(len(big["EGAHIRES.DRV"])) + 1}, 1, b"Could not write to VESA800.DRV.\r\n",
             "Creating VGASETUP.", {n: None for n in made if n != "VGAHIRES.DRV"} | {"VESA800.DRV": user}, big),
            # A host name under five spellings: four are moved aside and
            # the fifth still opens, so the copy is refused. Each move back
            # meets the fifth spelling under the name, and what was moved
            # stays aside, as a line says for each, the last moved first.
            ("a copy's name under five host spellings", i,
             {"links": {"vgahires.grb": ("egahires.grb",) * 5}}, 1,
             b"".join(b"The old VGAHIRES.GRB is left as HIRESGEN.~0%d: it cannot be renamed back.\r\n" % n
                      for n in (3, 2, 1, 0)) + b"Cannot open vgahires.grb\r\n", "",
             {"VGAHIRES.LGO": None, "VESA800.GRB": None, "VESA800.LGO": None}
             | {name: i["egahires.grb"] for name in ("VGAHIRES.GRB", "HIRESGEN.~00", "HIRESGEN.~01", "HIRESGEN.~02",
                                                     "HIRESGEN.~03")}),
            # A volume label spelled as an output's name, which DOSBox
            # matches with the name once the old file is moved aside: the
            # old file cannot come back, and a line says where it is. With
            # no old file, the label refuses the output with nothing moved.
            ("the volume label VGAHIRESDRV over an old VGA driver", {**i, "VGAHIRES.DRV": old},
             {"label": "VGAHIRESDRV"}, 1,
             b"The old VGAHIRES.DRV is left as HIRESGEN.~00: it cannot be renamed back.\r\n"
             b"Cannot open VGAHIRES.DRV for write.\r\n", first,
             {n: None for n in made} | {"HIRESGEN.~00": old}),
            ("the volume label VGAHIRESDRV", i, {"label": "VGAHIRESDRV"}, 1,
             b"Cannot open VGAHIRES.DRV for write.\r\n", first, {n: None for n in made}),
            # Every aside name taken by leftovers: nothing is moved or made.
            ("all of HIRESGEN.~00 to ~99 left by interrupted runs", {**i, "VGAHIRES.DRV": old} | {
                f"HIRESGEN.~{n:02}": bytes([n]) for n in range(100)}, {}, 1,
             b"Cannot open VGAHIRES.DRV for write.\r\n", first, {n: None for n in made} | {"VGAHIRES.DRV": old}
             | {f"HIRESGEN.~{n:02}": bytes([n]) for n in range(100)}),
        ]

    def test_each(self):
        for what, files, dos, status, stderr, report, differs, *over in self.rows():
            with self.subTest(what):
                complete = run_posix(over[0] if over else sample())
                got = run_dos(files, **dos)
                self.assertEqual((got.status, got.stderr), (status, stderr))
                at = len(complete.stdout) if report == "" else 0 if report is None else complete.stdout.index(
                    report.encode())
                self.assertEqual(got.stdout, complete.stdout[:at])
                expected = {**complete.files, **{dos_name(n): b for n, b in files.items()}}
                for name, data in differs.items():
                    expected.pop(dos_name(name), None)
                    if data is not None:
                        expected[dos_name(name)] = data
                self.assertEqual(got.files, expected)


class CommandTails(unittest.TestCase):
    """The command tail as DOS lays it in the PSP, read into words as the
    POSIX program takes its arguments: a switch against the program's
    name, with no space before it, and one past a long ignored word."""

    def test_each_as_posix(self):
        long_word = "x" * 100
        for what, tail, args in (("a switch against the name", b"/?", ["/?"]),
                                 ("the version after a long ignored word", f" {long_word} -V".encode(),
                                  [long_word, "-V"])):
            with self.subTest(what):
                inputs = sample()
                expected = run_posix(inputs, args=args)
                got = run_dos(inputs, tail=tail)
                self.assertEqual((got.status, got.stdout, got.stderr, got.files),
                                 (expected.status, expected.stdout, expected.stderr, expected.files))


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
            ("a write of 0 bytes", bytes.fromhex("B440 BB0100 31C9 CD21") + self.EXIT, "a write of 0 bytes"),
            ("free space of a drive it does not have", bytes.fromhex("B436 B201 CD21") + self.EXIT,
             "drive A:, which this DOS does not have"),
            # The name at 0119h: open it for reading and writing, then write.
            ("a write through an opened handle",
             bytes.fromhex("BA1901 B8023D CD21 89C3 B440 B90100 BA1901 CD21") + self.EXIT + b"A.TXT\0",
             "through a handle that was opened, not created"),
            # The name at 011Bh: create it, then write a byte with no cluster free.
            ("a write that needs a cluster with none free",
             bytes.fromhex("BA1B01 B8003C 31C9 CD21 89C3 B440 B90100 BA1B01 CD21") + self.EXIT + b"B.TXT\0",
             "needs 1 clusters on C: with 0 free", {"free_clusters": 0}),
            ("a delete of an open file", bytes.fromhex("BA1101 B8003D CD21 B441 CD21") + self.EXIT + b"A.TXT\0",
             "a delete of A.TXT, which is open"),
            # A.TXT at 010Fh, B.TXT at 0115h: moved, and never moved back.
            ("a name moved to and left so", bytes.fromhex("BA0F01 BF1501 B456 CD21") + self.EXIT + b"A.TXT\0B.TXT\0",
             "B.TXT, which the program moved a file to, left so at exit"),
            # A.TXT at 0114h, opened, then renamed to B.TXT at 011Ah.
            ("a rename of an open file",
             bytes.fromhex("BA1401 B8003D CD21 BF1A01 B456 CD21") + self.EXIT + b"A.TXT\0B.TXT\0",
             "a rename of A.TXT, which is open"),
            # The name at 010Eh.
            ("a 3Ch over a file that exists", bytes.fromhex("BA0E01 31C9 B43C CD21") + self.EXIT + b"A.TXT\0",
             "3Ch over A.TXT, which exists"),
            ("no end", bytes.fromhex("EBFE"), "instruction limit"),
        ]
        for what, code, why, *options in rows:
            with self.subTest(what):
                self.assert_stopped(code, why, instruction_limit=10_000, **(options[0] if options else {}))

    def test_a_program_that_keeps_the_rules_runs(self):
        code = bytes.fromhex("B8014C CD21")  # exit with status 1
        self.assertEqual(Dos(code, 0x100 + len(code), {}).run().status, 1)

    def test_a_cut_leaves_a_file_open_for_writing_empty(self):
        """Create B.TXT, write a byte, close it, exit: cut after each call."""
        code = bytes.fromhex("BA0000 31C9 B43C CD21 89C3 B440 B90100 BA0000 CD21 B43E CD21 B8004C CD21")
        name = 0x100 + len(code)
        code = code.replace(b"\xBA\x00\x00", b"\xBA" + name.to_bytes(2, "little")) + b"B.TXT\0"
        for calls, cut, held in ((1, True, b""), (2, True, b""), (3, True, b"B"), (4, False, b"B")):
            with self.subTest(calls=calls):
                got = Dos(code, 0x100 + len(code), {}, cut_after=calls).run()
                self.assertEqual((got.cut, got.files), (cut, {"B.TXT": held}))


# Whether each output is made whole under a name of the program's own
# before it is put in place, so that a cut leaves every output's name with
# its old file or its whole new one, and the next run clears what the cut
# left. Until then an output is made under its own name once its old file
# is moved aside: a cut while it is written leaves it short, with the old
# file in HIRESGEN.~NN, which the next run passes over and keeps.
WHOLE_AT_EVERY_INSTANT = False


class CutSweep:
    """A rerun over an earlier version's outputs, cut after each of its
    int 21h calls, then run again over what the cut left."""
    version = None

    def test_each_cut(self):
        inputs = {dos_name(n): b for n, b in sample().items()}
        complete = run_posix(inputs)
        outputs = sorted(set(complete.files) - set(inputs))
        old = {n: b"an earlier version's " + n.encode() for n in outputs}
        options = {"version": self.version, "creates_new_only": self.version >= (3, 0)}
        short = 0
        for calls in range(1, 1000):
            got = run_dos({**inputs, **old}, cut_after=calls, **options)
            if not got.cut:
                break
            with self.subTest(cut_after=calls):
                self.assertEqual({n: got.files.get(n) for n in inputs}, inputs)
                left = {n: b for n, b in got.files.items() if n not in complete.files}
                for name in outputs:
                    held = got.files.get(name)
                    if held in (old[name], complete.files[name]):
                        continue
                    # Between the move aside and the new file's arrival the
                    # name is free; the old file is kept under another.
                    self.assertIn(old[name], left.values(), f"{name}'s old file is lost")
                    if held is not None:
                        self.assertFalse(WHOLE_AT_EVERY_INSTANT, f"{name} holds {held!r}")
                        self.assertTrue(complete.files[name].startswith(held), f"{name} holds {held!r}")
                        short += 1
                again = run_dos(got.files, **options)
                self.assertEqual((again.status, again.stdout, again.stderr), (0, complete.stdout, b""))
                self.assertEqual({n: again.files.get(n) for n in complete.files}, complete.files)
                leftovers = {n: b for n, b in again.files.items() if n not in complete.files}
                if WHOLE_AT_EVERY_INSTANT:
                    self.assertEqual(leftovers, {})
                else:
                    self.assertEqual(leftovers, left)
                    self.assertLessEqual(set(left.values()), set(old.values()))
        else:
            self.fail("the rerun never ended")
        self.assertEqual((got.status, got.stdout, got.files), (0, complete.stdout, complete.files))
        print(f"\nDOS {self.version[0]}.{self.version[1]:02}: {calls - 1} cuts, {short} of them with an output short",
              file=sys.stderr)


class CutsOnDos2(CutSweep, unittest.TestCase):
    version = (2, 11)


class CutsOnDos3(CutSweep, unittest.TestCase):
    version = (3, 30)


class CutsOnDos5(CutSweep, unittest.TestCase):
    version = (5, 0)


class Budget(unittest.TestCase):
    def test_full_run_instructions(self):
        """The sample's four files, each padded to 40000 bytes; each pass of
        a REP string instruction counts as one instruction. The stack stays
        clear of the data."""
        inputs = sample()
        padding = {"EGAHIRES.DRV": b"\x90", "setup.exe": b"\0", "egahires.grb": b"\xA5", "egahires.lgo": b"\x5A"}
        for name, fill in padding.items():
            inputs[name] += fill * (40000 - len(inputs[name]))
        got = run_dos(inputs, count_instructions=True)
        expected = run_posix(inputs)
        self.assertEqual((got.status, got.stdout, got.files), (0, expected.stdout, expected.files))
        print(f"\nfull run over four 40000-byte inputs: {got.instructions} instructions "
              f"(target {INSTRUCTION_TARGET} or fewer), the stack {0xFFFE - got.lowest_sp} bytes deep "
              f"with {got.lowest_sp - DATA_END} below it clear of the data", file=sys.stderr)
        self.assertLessEqual(got.instructions, INSTRUCTION_TARGET)
        self.assertGreater(got.lowest_sp, DATA_END)


if __name__ == "__main__":
    main(__file__, globals())
