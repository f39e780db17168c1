"""A DOS of the tests' own, for running hiresgen.com under a CPU emulator.

The program runs in 16-bit real mode under Unicorn. The DOS here fills
memory with A5h before it loads the program, as a real DOS leaves what was
there before, builds a PSP and sets SP as DOS does, leaves garbage in the
upper halves of the 32-bit registers, as a real DOS may, keeps files in
memory under their DOS names, each with the date and time of its last
write, and answers the int 21h services the program calls as DOS documents
them: CF set and the DOS error code in AX on failure, a short count with CF
clear on a full disk, 0 at the end of a file. Where a service answers in
another register (4300h in CX, 4400h in DX) AX keeps the service's number,
as a real DOS may leave it. 56h fails with "access denied" when the new
name exists, 5Bh with 50h; 30h gives the version asked for, with a user
serial number in BL:CX that is not 0, and 36h on a drive that does not say
leaves registers that read as plenty of room.

It can stand for an emulator over a host directory, per file (a Fault) or
per run (the Fault under "*"): a name may be a host link to another name,
reaching whatever file stands there and none while none does, and a
delete or rename moves the link, not the file; a name may have further
host spellings, each of which the name reaches once the one before it is
deleted or renamed; a delete may leave the file and answer "not found" or
success, and a rename may fail or leave the file answering success; the
bytes written may be cut short, or the file lost whole, at a close that
answers success; a host file may be one the emulator may not write, which
it deletes all the same; a read-only file may be deleted as if it were
not. The drive's volume label may be spelled as a name (VGAHIRESDRV for
VGAHIRES.DRV), which DOSBox's own FAT code matches with that name while no
file stands under it: 4300h then gives the label's attribute, an open is
denied, and a rename to the name finds it taken.

Its drive counts clusters of 512 bytes, two sectors of 256: files take them as they grow and
give them back when they shrink or go, and a directory whose last cluster
is full takes one for its next new name. Standard output may be a file on
this drive or on another, with room of its own, as "HIRESGEN > A:\LOG"
makes it. The drive may also not answer how much is free, or, as DOSBox
0.74 over floppy images does, answer its first 36h after a file changed on
another drive with that other drive's free clusters, and the next one with
its own.

A run may be cut after a given number of int 21h calls, as a power cut
stops a machine: the files are taken as they stand, but for a file that
the program created and has not closed, which keeps the length of 0 that
its directory entry got at the create, as DOS records a file's length on
its disk only at its close.

Standard output may also be a file of the drive under a name, as
"HIRESGEN > NAME" makes it: new and empty, or, as ">>" leaves it, with the
bytes it held.

Any other service or interrupt, a write outside the program's own data and
stack, a write of 0 bytes (which DOS takes as a truncation), a write through
a handle that was opened rather than created, a write that needs a cluster
on a drive with none free (which an emulator lays over cluster 0), a 3Ch
over a file that exists (which truncates it), a handle left open at exit,
a delete or rename of an open file or of standard output's, a name that
the program moved a file to and left so at exit without trying to move it
back, a report written other than where it stood, a read or a seek on a
device, or a run past the instruction limit fails the run loudly.
"""

import struct
from dataclasses import dataclass, field

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INTR, UC_HOOK_MEM_WRITE,
                     UC_MODE_16, Uc, UcError)
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS,
                               UC_X86_REG_CX, UC_X86_REG_DI, UC_X86_REG_DS, UC_X86_REG_DX,
                               UC_X86_REG_EAX, UC_X86_REG_EBP, UC_X86_REG_EBX, UC_X86_REG_ECX,
                               UC_X86_REG_EDI, UC_X86_REG_EDX, UC_X86_REG_EFLAGS, UC_X86_REG_ES,
                               UC_X86_REG_ESI, UC_X86_REG_ESP, UC_X86_REG_IP, UC_X86_REG_SP,
                               UC_X86_REG_SS)

PSP_SEGMENT = 0x0800           # where this DOS loads the program
TOP_OF_MEMORY = 0xA000         # the first segment past conventional memory
INSTRUCTION_LIMIT = 50_000_000

# DOS error codes.
FILE_NOT_FOUND = 0x02
ACCESS_DENIED = 0x05
INVALID_HANDLE = 0x06
FILE_EXISTS = 0x50

# Dates and times as 5700h gives them: the files found at the start were
# written on 1 June 2026 at 10:00, and the run writes on 2 January 2027 at
# 15:30; DOS keeps the time to two seconds.
def stamp(year, month, day, hour, minute, second):
    return ((year - 1980) << 9 | month << 5 | day) << 16 | hour << 11 | minute << 5 | second // 2


BEFORE = stamp(2026, 6, 1, 10, 0, 0)
NOW = stamp(2027, 1, 2, 15, 30, 0)

CLUSTER_BYTES = 512
SECTOR_BYTES = 256
DIRECTORY_ENTRIES = CLUSTER_BYTES // 32
DEFAULT_DRIVE = "C"
CONSOLE = 0x80D3  # what 4400h says of the console: a device, standard input and output

# Attributes, as 4300h gives them in CX.
READ_ONLY = 0x01
VOLUME_LABEL = 0x08
DIRECTORY = 0x10
ARCHIVE = 0x20

STDOUT, STDERR = 1, 2
FIRST_FILE_HANDLE = 5  # 0-4 are DOS's own standard devices


class DosFailure(Exception):
    """The program did something that no DOS run should see."""


@dataclass
class Fault:
    """What goes wrong with one file; None where nothing does."""
    open_fails: bool = False
    create_fails: bool = False
    delete_fails: bool = False
    read_fails_after: int | None = None   # bytes read before every read fails
    disk_full_after: int | None = None    # bytes that fit when written
    close_fails: bool = False
    seek_fails: bool = False              # every move in the file fails
    rewind_fails: bool = False            # a move to a place from the start fails
    # An emulator over a host directory.
    delete_ignored: int | None = None     # the delete leaves the file, answering this: 0 or an error
    kept_at_close: int | None = None      # bytes the file keeps when a handle that wrote closes
    gone_at_close: bool = False           # the file is lost whole when a handle that wrote closes
    write_denied: bool = False            # a host file the emulator may not write: an open for
                                          # writing and a create are denied, a delete goes through
    read_only: bool = False               # the attribute, honoured by the delete unless the DOS ignores it
    rename_fails: int | None = None       # a rename from the name answers this error and moves nothing
    rename_ignored: bool = False          # a rename from the name answers success and moves nothing


@dataclass
class Result:
    status: int = -1
    stdout: bytes = b""
    stderr: bytes = b""
    files: dict = field(default_factory=dict)  # DOS name to bytes
    instructions: int = 0                      # counted when asked for
    lowest_sp: int = 0xFFFF                    # the deepest the stack went, watched with the count
    services: list = field(default_factory=list)  # AH of each int 21h call
    instructions_before_first_service: list = field(default_factory=list)
    cut: bool = False                          # the run was cut before it exited


def dos_name(name):
    return name.upper()


class Data(bytearray):
    """A file's bytes, with the date and time of its last write."""
    when = BEFORE


def clusters(length):
    return -(-length // CLUSTER_BYTES)


def writable_sections(elf_path):
    """The start and end of each of the ELF's writable sections."""
    data = open(elf_path, "rb").read()
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    sections = []
    for i in range(shnum):
        _, _, flags, addr, _, size = struct.unpack_from("<IIIIII", data, shoff + i * shentsize)
        if flags & 0x3 == 0x3 and size > 0:  # SHF_WRITE | SHF_ALLOC
            sections.append((addr, addr + size))
    return sections


def writable_start(elf_path):
    """The lowest address of the ELF's writable sections: below it lie the
    PSP, the code and the constant data, which nothing may write."""
    return min(start for start, _ in writable_sections(elf_path))


def data_end(elf_path):
    """The first address past the program's data, where its stack must
    never reach."""
    return max(end for _, end in writable_sections(elf_path))


class Dos:
    def __init__(self, com, writable_from, files, directories=(), faults=None, links=None,
                 paragraphs=TOP_OF_MEMORY - PSP_SEGMENT, cpu="386", stdout_room=None,
                 count_instructions=False, instruction_limit=INSTRUCTION_LIMIT,
                 free_clusters=1000, ignores_read_only=False, directory_room=None,
                 stdout_file=None, stdout_at=None, drives=None, stdout_name=None, stdout_appends=False,
                 version=(5, 0), when=None, devices=(), tail=b"", creates_new_only=False, cut_after=None,
                 label=None, stale_free_space=False):
        # The name that the volume label, of 11 characters, is spelled as.
        self.label = None if label is None else f"{label[:8].rstrip()}.{label[8:].rstrip()}"
        self.cut_after = cut_after  # the int 21h calls after which the run is cut; None: never
        self.com = com
        self.creates_new_only = creates_new_only  # a create by 3Ch, which may truncate, is a fault
        self.tail = tail  # the command tail, as typed after the program's name
        self.writable_from = writable_from
        self.files = {dos_name(n): Data(b) for n, b in files.items()}
        for name, written in (when or {}).items():
            self.files[dos_name(name)].when = written
        # A link is a host link to another name: it reaches whatever file
        # stands under that name, and none while none does. A tuple of
        # targets gives the name a host spelling for each, the first seen
        # first and each next one after a delete or a rename.
        self.link_to = {}    # a link that reaches a file, to the name it reaches
        self.dangling = {}   # a link that reaches none, to the name it would
        self.spellings = {}  # a name's further host spellings: (bytes, the name a link reaches or None)
        for name, targets in (links or {}).items():
            targets = (targets,) if isinstance(targets, str) else tuple(targets)
            name, targets = dos_name(name), [dos_name(t) for t in targets]
            if targets[0] in self.files:
                self.files[name] = self.files[targets[0]]
                self.link_to[name] = targets[0]
            else:
                self.files.pop(name, None)
                self.dangling[name] = targets[0]
            self.spellings[name] = [(self.files[t], t) for t in targets[1:]]
        for target in set(self.link_to.values()) | set(self.dangling.values()):
            self._relink(target)
        self.directories = {dos_name(n) for n in directories}
        self.devices = {dos_name(n) for n in devices}  # names that open to a character device
        self.start_names = set(self.files) | set(self.dangling)
        self.moved_to = set()  # names that the program moved a file to
        self.put_back_refused = set()  # of those, names whose move back met a name that exists
        # Free clusters by drive letter, the default drive's first; None: the
        # drive does not answer.
        self.free = {DEFAULT_DRIVE: free_clusters, **(drives or {})}
        self.directory_room = directory_room  # new names before the directory takes a cluster; None: no end
        # Where a drive's next 36h answers from another's count: by drive,
        # the drive whose file changed last, the default drive's before the
        # run, as a COPY onto it in the same session leaves it.
        self.stale_free_space = stale_free_space
        self.stale = {d: DEFAULT_DRIVE for d in self.free if d != DEFAULT_DRIVE} if stale_free_space else {}
        # Standard output redirected to a file on this drive letter, which
        # holds stdout_at bytes before the run's; None: the console. Under a
        # name, the file is one of this drive's, new and empty unless it
        # appends to what it holds, or, with stdout_at, is written from
        # there on, as a program that starts this one may leave it.
        self.stdout_name = dos_name(stdout_name) if stdout_name else None
        if self.stdout_name:
            stdout_file = DEFAULT_DRIVE
            if not (stdout_appends or stdout_at is not None) or self.stdout_name not in self.files:
                self._give_back(clusters(len(self.files.get(self.stdout_name, b""))))
                self.files[self.stdout_name] = Data()
                self.files[self.stdout_name].when = NOW
            self.stdout_data = self.files[self.stdout_name]
            stdout_at = len(self.stdout_data) if stdout_at is None else stdout_at
        self.stdout_file = stdout_file
        self.stdout_at = stdout_at or 0
        self.stdout_position = self.stdout_at
        self.ignores_read_only = ignores_read_only
        self.faults = {dos_name(n): f for n, f in (faults or {}).items()}
        self.paragraphs = paragraphs
        self.cpu = cpu
        self.version = version
        self.stdout_room = stdout_room
        self.count_instructions = count_instructions
        self.instruction_limit = instruction_limit
        self.handles = {}  # handle to [name, position, whether it wrote, whether it was created]
        self.result = Result()
        self.failure = None
        self.previous_opcode = None

    # The machine.

    def run(self):
        uc = Uc(UC_ARCH_X86, UC_MODE_16)
        uc.mem_map(0, 0x100000)
        uc.mem_write(0, b"\xA5" * 0x100000)        # what an earlier program left
        base = PSP_SEGMENT * 16
        top = PSP_SEGMENT + self.paragraphs
        psp = bytearray(256)
        psp[0:2] = b"\xCD\x20"                     # INT 20h, for a RET to 0
        struct.pack_into("<H", psp, 2, top)        # first segment past our memory
        psp[0x80] = len(self.tail)                 # the command tail: its length, its text, a CR
        psp[0x81:0x82 + len(self.tail)] = self.tail + b"\x0D"
        uc.mem_write(base, bytes(psp))
        uc.mem_write(base + 0x100, self.com)
        for reg in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
            uc.reg_write(reg, PSP_SEGMENT)
        # DOS puts SP at the top of the segment, or of the memory when that
        # is lower, and pushes a zero word there.
        sp = min(0x10000, self.paragraphs * 16) - 2
        uc.reg_write(UC_X86_REG_SP, sp)
        uc.mem_write(base + sp, b"\x00\x00")
        for reg in (UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                    UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP):
            uc.reg_write(reg, 0xD05E0000 | uc.reg_read(reg) & 0xFFFF)

        uc.hook_add(UC_HOOK_INTR, self._interrupt)
        end_of_own = base + min(0x10000, self.paragraphs * 16)
        uc.hook_add(UC_HOOK_MEM_WRITE, self._stray_write, begin=0, end=base + self.writable_from - 1)
        uc.hook_add(UC_HOOK_MEM_WRITE, self._stray_write, begin=end_of_own, end=0xFFFFF)
        if self.count_instructions or self.cpu != "386":
            uc.hook_add(UC_HOOK_CODE, self._instruction)
        self.uc = uc
        try:
            uc.emu_start(base + 0x100, 0, count=self.instruction_limit)
        except UcError as e:
            self._fail(f"the CPU stopped: {e} at {uc.reg_read(UC_X86_REG_CS):04x}:{uc.reg_read(UC_X86_REG_IP):04x}")
        if self.result.cut and self.failure is None:
            self._empty_unclosed()
        else:
            self._check_exit()
        if self.failure is not None:
            raise DosFailure(self.failure)
        self.result.files = {n: bytes(b) for n, b in self.files.items()}
        for name, others in self.spellings.items():
            for at, (data, _) in enumerate(others):
                self.result.files[name + " (again)" * (at + 1)] = bytes(data)
        return self.result

    def _empty_unclosed(self):
        """A file created and still open at a cut is empty, as its
        directory entry still says."""
        for name, _, _, created in self.handles.values():
            if created and name in self.files:
                self._give_back(clusters(len(self.files[name])))
                del self.files[name][:]

    def _check_exit(self):
        """What a run that ended must have left: an exit, no handle open,
        and no name that it moved a file to left so."""
        if self.failure is None and self.result.status < 0:
            self._fail("the program neither exited nor failed within the instruction limit")
        if self.failure is None and any(h >= FIRST_FILE_HANDLE for h in self.handles):
            self._fail(f"handles left open at exit: {sorted(self.handles)}")
        left = sorted(n for n in self.moved_to - self.put_back_refused if n in self.files or n in self.dangling)
        if self.failure is None and left:
            self._fail(f"{', '.join(left)}, which the program moved a file to, left so at exit")

    def _fail(self, why):
        if self.failure is None:
            self.failure = why
        self.uc.emu_stop()

    def _stray_write(self, uc, access, address, size, value, _):
        self._fail(f"a write of {size} bytes at linear {address:05x}, outside the program's data and stack")

    def _instruction(self, uc, address, size, _):
        self.result.instructions += 1
        self.result.lowest_sp = min(self.result.lowest_sp, uc.reg_read(UC_X86_REG_SP))
        code = bytes(uc.mem_read(address, min(size, 8)))
        if not self.result.services:
            self.result.instructions_before_first_service.append(code)
        # The FLAGS test of an older CPU: after POPF, bits 12-15 read as that
        # CPU holds them, whatever was popped.
        if self.previous_opcode == 0x9D and self.cpu != "386":
            flags = uc.reg_read(UC_X86_REG_EFLAGS)
            flags = flags | 0xF000 if self.cpu == "8086" else flags & ~0xF000
            uc.reg_write(UC_X86_REG_EFLAGS, flags)
        self.previous_opcode = code[0]

    # DOS.

    def _interrupt(self, uc, number, _):
        if number != 0x21:
            return self._fail(f"interrupt {number:02x}h, which this DOS does not serve")
        ax = uc.reg_read(UC_X86_REG_AX)
        service = ax >> 8
        self.result.services.append(service)
        handler = {0x30: self._version, 0x36: self._free_space, 0x3C: self._create, 0x3D: self._open,
                   0x3E: self._close, 0x3F: self._read, 0x40: self._write, 0x41: self._delete, 0x42: self._seek,
                   0x43: self._attributes, 0x44: self._device_info, 0x4C: self._exit, 0x56: self._rename,
                   0x57: self._file_time, 0x5B: self._create}.get(service)
        if handler is None:
            return self._fail(f"int 21h service {service:02x}h, which the program has no business calling")
        handler(uc, ax)
        if service != 0x4C and self.failure is None and len(self.result.services) == self.cut_after:
            self.result.cut = True
            uc.emu_stop()

    def _done(self, uc, ax):
        uc.reg_write(UC_X86_REG_AX, ax)
        uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) & ~1)

    def _error(self, uc, code):
        uc.reg_write(UC_X86_REG_AX, code)
        uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) | 1)

    def _name(self, uc, segment=UC_X86_REG_DS, offset=UC_X86_REG_DX):
        at = uc.reg_read(segment) * 16 + uc.reg_read(offset)
        raw = bytes(uc.mem_read(at, 128))
        if b"\0" not in raw:
            self._fail("a file name with no terminating zero")
            return ""
        return dos_name(raw[:raw.index(b"\0")].decode("ascii", "replace"))

    def _fault(self, name):
        return self.faults.get(name, self.faults.get("*", Fault()))

    def _new_handle(self, name, created=False):
        handle = FIRST_FILE_HANDLE
        while handle in self.handles:
            handle += 1
        self.handles[handle] = [name, 0, False, created]
        return handle

    def _file_handle(self, uc, service):
        handle = uc.reg_read(UC_X86_REG_BX)
        if handle not in self.handles:
            self._fail(f"{service} handle {handle}, which is not open")
            return None
        return handle

    def _labelled(self, name):
        """Whether the volume label answers for the name: no file stands there."""
        return name == self.label and name not in self.files and name not in self.dangling

    def _read_only(self, name):
        return name in self.files and self._fault(name).read_only and not self.ignores_read_only

    def _in_use(self, name, what):
        """Fails the run for a delete or rename of a file that is open."""
        if any(open_name == name for open_name, *_ in self.handles.values()):
            self._fail(f"a {what} of {name}, which is open")
            return True
        if self.stdout_name is not None and self.files.get(name) is self.stdout_data:
            self._fail(f"a {what} of {name}, which is standard output's file")
            return True
        return False

    # Names.

    def _take_name(self, name):
        """The name goes from the directory, with the bytes it reaches and
        the name it is a link to, if any: its next host spelling, if it has
        one, comes up in its place."""
        data = self.files.pop(name)
        target = self.link_to.pop(name, None)
        if self.spellings.get(name):
            self.files[name], next_target = self.spellings[name].pop(0)
            if next_target is not None:
                self.link_to[name] = next_target
        elif self.directory_room is not None:
            self.directory_room += 1
        self._relink(name)
        return data, target

    def _relink(self, name):
        """Every link to the name reaches what now stands there, or nothing."""
        for link, target in list(self.link_to.items()) + list(self.dangling.items()):
            if target != name or link == name:
                continue
            self.link_to.pop(link, None)
            self.dangling.pop(link, None)
            if name in self.files:
                self.files[link] = self.files[name]
                self.link_to[link] = name
            else:
                self.files.pop(link, None)
                self.dangling[link] = name

    # Clusters.

    def _take(self, drive, count, what):
        """Takes count clusters for what grows on the drive; a drive that
        does not answer keeps no count."""
        if self.free[drive] is None or count <= 0:
            return
        if count > self.free[drive]:
            return self._fail(f"{what} needs {count} clusters on {drive}: with {self.free[drive]} free, "
                              "which an emulator lays over cluster 0")
        self.free[drive] -= count
        self._changed(drive)

    def _give_back(self, count):
        if self.free[DEFAULT_DRIVE] is not None:
            self.free[DEFAULT_DRIVE] += count
            if count:
                self._changed(DEFAULT_DRIVE)

    def _changed(self, drive):
        if self.stale_free_space:
            self.stale.update({d: drive for d in self.free if d != drive})

    def _held_elsewhere(self, data):
        return any(d is data for d in self.files.values()) or any(
            d is data for others in self.spellings.values() for d, _ in others)

    def _version(self, uc, ax):
        major, minor = self.version
        # BL:CX is the OEM's serial number for the user, which is not 0.
        uc.reg_write(UC_X86_REG_BX, 0xFF12 if major >= 5 else 0x0012)
        uc.reg_write(UC_X86_REG_CX, 0x3456)
        uc.reg_write(UC_X86_REG_AX, minor << 8 | major)

    def _free_space(self, uc, ax):
        number = uc.reg_read(UC_X86_REG_DX) & 0xFF
        drive = DEFAULT_DRIVE if number == 0 else chr(ord("A") + number - 1)
        if drive not in self.free:
            return self._fail(f"free space asked of drive {drive}:, which this DOS does not have")
        free = self.free[self.stale.pop(drive, drive)]
        if free is None:
            # Only AX says so; the other registers read as plenty of room.
            for reg, value in ((UC_X86_REG_BX, 0xFFFF), (UC_X86_REG_CX, SECTOR_BYTES), (UC_X86_REG_DX, 0xFFFF)):
                uc.reg_write(reg, value)
            return uc.reg_write(UC_X86_REG_AX, 0xFFFF)
        # Two sectors of 256 bytes, so that a cluster's size is their product.
        uc.reg_write(UC_X86_REG_AX, CLUSTER_BYTES // SECTOR_BYTES)  # sectors per cluster
        uc.reg_write(UC_X86_REG_BX, free)
        uc.reg_write(UC_X86_REG_CX, SECTOR_BYTES)
        uc.reg_write(UC_X86_REG_DX, max(free, 2847))

    def _device_info(self, uc, ax):
        handle = uc.reg_read(UC_X86_REG_BX)
        if ax & 0xFF != 0:
            return self._fail(f"IOCTL function {ax & 0xFF:02x}h, which the program has no business calling")
        if handle == STDOUT and self.stdout_file is not None:
            info = ord(self.stdout_file) - ord("A")
        elif handle in (0, STDOUT, STDERR):
            info = CONSOLE
        elif handle in self.handles:
            info = 0x80C0 if self.handles[handle][0] in self.devices else ord(DEFAULT_DRIVE) - ord("A")
        else:
            return self._fail(f"IOCTL of handle {handle}, which is not open")
        uc.reg_write(UC_X86_REG_DX, info)
        self._done(uc, ax)

    def _attributes(self, uc, ax):
        name = self._name(uc)
        if ax & 0xFF != 0:
            return self._fail(f"the attributes of {name} set")
        if name in self.directories:
            attributes = DIRECTORY
        elif name in self.files:
            attributes = ARCHIVE | (READ_ONLY if self._fault(name).read_only else 0)
        elif self._labelled(name):
            attributes = VOLUME_LABEL
        else:
            return self._error(uc, FILE_NOT_FOUND)
        uc.reg_write(UC_X86_REG_CX, attributes)
        self._done(uc, ax)

    def _stdout_length(self):
        return max(len(self.stdout_data), self._report_end()) if self.stdout_name else self._report_end()

    def _report_end(self):
        return self.stdout_at + len(self.result.stdout)

    def _seek(self, uc, ax):
        whence = ax & 0xFF
        if whence > 2:
            return self._fail(f"a seek from origin {whence}")
        offset = uc.reg_read(UC_X86_REG_CX) << 16 | uc.reg_read(UC_X86_REG_DX)
        offset -= (offset & 0x80000000) << 1
        if uc.reg_read(UC_X86_REG_BX) == STDOUT and self.stdout_file is not None:
            to = offset + (0, self.stdout_position, self._stdout_length())[whence]
            if to < 0:
                return self._fail(f"a seek to {to}, before the start of standard output's file")
            self.stdout_position = to
            uc.reg_write(UC_X86_REG_DX, to >> 16)
            return self._done(uc, to & 0xFFFF)
        handle = self._file_handle(uc, "seek on")
        if handle is None:
            return
        name, position, *_ = self.handles[handle]
        if name in self.devices:
            return self._fail(f"a seek on the device {name}")
        if self._fault(name).seek_fails or whence == 0 and self._fault(name).rewind_fails:
            return self._error(uc, INVALID_HANDLE)
        to = offset + (0, position, len(self.files[name]))[whence]
        if to < 0:
            return self._fail(f"a seek to {to}, before the start of {name}")
        self.handles[handle][1] = to
        uc.reg_write(UC_X86_REG_DX, to >> 16)
        self._done(uc, to & 0xFFFF)

    def _file_time(self, uc, ax):
        if ax & 0xFF != 0:
            return self._fail("a file's date and time set")
        handle = uc.reg_read(UC_X86_REG_BX)
        if handle == STDOUT and self.stdout_file is not None:
            when = self.stdout_data.when if self.stdout_name else NOW
        elif handle in self.handles and self.handles[handle][0] not in self.devices:
            when = self.files[self.handles[handle][0]].when
        else:
            return self._fail(f"the date and time of handle {handle}, which is not an open file")
        uc.reg_write(UC_X86_REG_CX, when & 0xFFFF)
        uc.reg_write(UC_X86_REG_DX, when >> 16)
        self._done(uc, ax)

    def _open(self, uc, ax):
        name = self._name(uc)
        mode = ax & 0xFF
        if mode not in (0, 2):
            return self._fail(f"{name} opened with mode {mode}, neither for reading nor for reading and writing")
        fault = self._fault(name)
        if name in self.directories or fault.open_fails or self._labelled(name):
            return self._error(uc, ACCESS_DENIED)
        if mode == 2 and name in self.files and (fault.write_denied or self._read_only(name)):
            return self._error(uc, ACCESS_DENIED)
        if name in self.devices:
            return self._done(uc, self._new_handle(name))
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        self._done(uc, self._new_handle(name))

    def _create(self, uc, ax):
        name = self._name(uc)
        new_only = ax >> 8 == 0x5B
        if uc.reg_read(UC_X86_REG_CX) != 0:
            return self._fail(f"{name} created with attributes")
        if new_only and self.version[0] < 3:
            return self._fail(f"5Bh on DOS {self.version[0]}, which has no such service")
        if not new_only and self.creates_new_only:
            return self._fail(f"3Ch on DOS {self.version[0]}, where 5Bh makes {name} only if nothing stands there")
        fault = self._fault(name)
        if new_only and (name in self.files or name in self.directories):
            return self._error(uc, FILE_EXISTS)
        if name in self.directories or fault.create_fails or self._read_only(name):
            return self._error(uc, ACCESS_DENIED)
        if name in self.files:
            if fault.write_denied:
                return self._error(uc, ACCESS_DENIED)
            return self._fail(f"3Ch over {name}, which exists: it would be truncated")
        # A create through a link to nothing makes the file at its far end.
        at = self.dangling.get(name, name)
        if self.directory_room == 0:
            if self.free[DEFAULT_DRIVE] == 0:
                return self._error(uc, ACCESS_DENIED)
            self._take(DEFAULT_DRIVE, 1, f"the directory's growth for {name}")
            self.directory_room = DIRECTORY_ENTRIES
        if self.directory_room is not None:
            self.directory_room -= 1
        self.files[at] = Data()
        self.files[at].when = NOW
        self._relink(at)
        self._done(uc, self._new_handle(name, created=True))

    def _delete(self, uc, ax):
        name = self._name(uc)
        if self._in_use(name, "delete"):
            return
        fault = self._fault(name)
        if name in self.directories or fault.delete_fails or self._read_only(name):
            return self._error(uc, ACCESS_DENIED)
        if name in self.dangling:  # the link goes, and nothing with it
            del self.dangling[name]
            return self._done(uc, ax)
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        if fault.delete_ignored is not None:
            return self._error(uc, fault.delete_ignored) if fault.delete_ignored else self._done(uc, 0)
        data, _ = self._take_name(name)  # the bytes live on under any other name
        if not self._held_elsewhere(data):
            self._give_back(clusters(len(data)))
        self._done(uc, ax)

    def _rename(self, uc, ax):
        old = self._name(uc)
        new = self._name(uc, UC_X86_REG_ES, UC_X86_REG_DI)
        if self._in_use(old, "rename") or self._in_use(new, "rename"):
            return
        fault = self._fault(old)
        if old in self.directories:
            return self._error(uc, ACCESS_DENIED)
        if old not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        if new in self.files or new in self.directories or new in self.dangling or self._labelled(new):
            if old in self.moved_to:
                self.put_back_refused.add(old)
            return self._error(uc, ACCESS_DENIED)
        if fault.rename_fails is not None:
            return self._error(uc, fault.rename_fails)
        if fault.rename_ignored:
            return self._done(uc, ax)
        data, target = self._take_name(old)
        self.files[new] = data
        if target is not None:
            self.link_to[new] = target
        if self.directory_room is not None:
            self.directory_room -= 1
        self._relink(new)
        if new not in self.start_names:
            self.moved_to.add(new)
        self._done(uc, ax)

    def _close(self, uc, ax):
        handle = self._file_handle(uc, "close of")
        if handle is None:
            return
        name, _, wrote, _ = self.handles.pop(handle)
        fault = self._fault(name)
        if fault.close_fails:
            return self._error(uc, INVALID_HANDLE)
        if wrote and fault.kept_at_close is not None:
            self._give_back(clusters(len(self.files[name])) - clusters(fault.kept_at_close))
            del self.files[name][fault.kept_at_close:]
        if wrote and fault.gone_at_close:
            data, _ = self._take_name(name)
            if not self._held_elsewhere(data):
                self._give_back(clusters(len(data)))
        self._done(uc, 0)

    def _buffer(self, uc):
        return uc.reg_read(UC_X86_REG_DS) * 16 + uc.reg_read(UC_X86_REG_DX), uc.reg_read(UC_X86_REG_CX)

    def _read(self, uc, ax):
        handle = self._file_handle(uc, "read from")
        if handle is None:
            return
        at, count = self._buffer(uc)
        name, position, *_ = self.handles[handle]
        if name in self.devices:
            return self._fail(f"a read from the device {name}, which may wait for ever")
        data = self.files[name]
        end = len(data)
        limit = self._fault(name).read_fails_after
        if limit is not None:
            if position >= limit:
                return self._error(uc, ACCESS_DENIED)
            end = min(end, limit)
        got = bytes(data[position:min(end, position + count)])
        self._check_buffer(at, count)
        uc.mem_write(at, got)
        self.handles[handle][1] += len(got)
        self._done(uc, len(got))

    def _write(self, uc, ax):
        handle = uc.reg_read(UC_X86_REG_BX)
        at, count = self._buffer(uc)
        if count == 0:
            return self._fail("a write of 0 bytes, which DOS takes as a truncation")
        data = bytes(uc.mem_read(at, count))
        if handle in (STDOUT, STDERR):
            if handle == STDOUT:
                room = count if self.stdout_room is None else max(0, self.stdout_room - len(self.result.stdout))
                data = data[:room]
                if self.stdout_file is not None:
                    at = self.stdout_position
                    if at != self._report_end():
                        return self._fail(f"the report written at {at} of its file, not where it stood")
                    length = self._stdout_length()
                    self._take(self.stdout_file, clusters(max(length, at + len(data))) - clusters(length),
                               "a write to standard output")
                    self.stdout_position += len(data)
                    if self.stdout_name:
                        self.stdout_data[at:at + len(data)] = data
                        self.stdout_data.when = NOW
                self.result.stdout += data
            else:
                self.result.stderr += data
            return self._done(uc, len(data))
        if handle not in self.handles:
            return self._fail(f"write to handle {handle}, which is not open")
        name, position, _, created = self.handles[handle]
        if not created:
            return self._fail(f"a write to {name} through a handle that was opened, not created")
        room = self._fault(name).disk_full_after
        if room is not None:
            data = data[:max(0, room - position)]
        old = len(self.files[name])
        self._take(DEFAULT_DRIVE, clusters(max(old, position + len(data))) - clusters(old), f"a write to {name}")
        self.files[name][position:position + len(data)] = data
        self.files[name].when = NOW
        self.handles[handle][1] += len(data)
        self.handles[handle][2] = True
        self._done(uc, len(data))

    def _check_buffer(self, at, count):
        base = PSP_SEGMENT * 16
        if at < base + self.writable_from or at + count > base + min(0x10000, self.paragraphs * 16):
            self._fail(f"a read into {at:05x}+{count}, outside the program's data and stack")

    def _exit(self, uc, ax):
        self.result.status = ax & 0xFF
        uc.emu_stop()
