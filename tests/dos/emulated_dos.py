"""A DOS of the tests' own, for running hiresgen.com under a CPU emulator.

The program runs in 16-bit real mode under Unicorn. The DOS here builds a
PSP and sets SP as DOS does, leaves garbage in the upper halves of the
32-bit registers, as a real DOS may, keeps files in memory under their DOS
names, and answers the int 21h services the program calls as DOS documents
them: CF set and the DOS error code in AX on failure, a short count with CF
clear on a full disk, 0 at the end of a file.

It can stand for an emulator over a host directory, per file (a Fault) or
per run (the Fault under "*"): two names may share one file, as a host link
does, and a create truncates the shared file in place while a delete
removes only the name; a name may have further host spellings, each of
which the name reaches once the one before it is deleted; a delete may
leave the file and answer "not found" or success; the bytes written may be
cut short, or the file lost whole, at a close that answers success; a host
file may be one the emulator may not write, which it deletes all the same;
a read-only file may be deleted as if it were not.

Its drive counts clusters of 512 bytes: files take them as they grow and
give them back when they shrink or go, and a directory whose last cluster
is full takes one for its next new name. Standard output may be a file on
this drive or on another, with room of its own, as "HIRESGEN > A:\LOG"
makes it. The drive may also not answer how much is free.

Any other service or interrupt, a write outside the program's own data and
stack, a write of 0 bytes (which DOS takes as a truncation), a write through
a handle that was opened rather than created, a write that needs a cluster
on a drive with none free (which an emulator lays over cluster 0), a handle
left open at exit, a delete of an open file, or a run past the instruction
limit fails the run loudly.
"""

import struct
from dataclasses import dataclass, field

from unicorn import (UC_ARCH_X86, UC_HOOK_CODE, UC_HOOK_INTR, UC_HOOK_MEM_WRITE,
                     UC_MODE_16, Uc, UcError)
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CS,
                               UC_X86_REG_CX, UC_X86_REG_DS, UC_X86_REG_DX,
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

CLUSTER_BYTES = 512
DIRECTORY_ENTRIES = CLUSTER_BYTES // 32
DEFAULT_DRIVE = "C"
CONSOLE = 0x80D3  # what 4400h says of the console: a device, standard input and output

# Attributes, as 4300h gives them in CX.
READ_ONLY = 0x01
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
    # An emulator over a host directory.
    delete_ignored: int | None = None     # the delete leaves the file, answering this: 0 or an error
    kept_at_close: int | None = None      # bytes the file keeps when a handle that wrote closes
    gone_at_close: bool = False           # the file is lost whole when a handle that wrote closes
    write_denied: bool = False            # a host file the emulator may not write: an open for
                                          # writing and a create are denied, a delete goes through
    read_only: bool = False               # the attribute, honoured by the delete unless the DOS ignores it


@dataclass
class Result:
    status: int = -1
    stdout: bytes = b""
    stderr: bytes = b""
    files: dict = field(default_factory=dict)  # DOS name to bytes
    instructions: int = 0                      # counted when asked for
    services: list = field(default_factory=list)  # AH of each int 21h call
    instructions_before_first_service: list = field(default_factory=list)


def dos_name(name):
    return name.upper()


def clusters(length):
    return -(-length // CLUSTER_BYTES)


def writable_start(elf_path):
    """The lowest address of the ELF's writable sections: below it lie the
    PSP, the code and the constant data, which nothing may write."""
    data = open(elf_path, "rb").read()
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    starts = []
    for i in range(shnum):
        _, _, flags, addr, _, size = struct.unpack_from("<IIIIII", data, shoff + i * shentsize)
        if flags & 0x3 == 0x3 and size > 0:  # SHF_WRITE | SHF_ALLOC
            starts.append(addr)
    return min(starts)


class Dos:
    def __init__(self, com, writable_from, files, directories=(), faults=None, links=None,
                 paragraphs=TOP_OF_MEMORY - PSP_SEGMENT, cpu="386", stdout_room=None,
                 count_instructions=False, instruction_limit=INSTRUCTION_LIMIT,
                 free_clusters=1000, ignores_read_only=False, directory_room=None,
                 stdout_file=None, stdout_at=0, drives=None):
        self.com = com
        self.writable_from = writable_from
        self.files = {dos_name(n): bytearray(b) for n, b in files.items()}
        # A link is a second name for the very same bytes; a tuple of
        # targets gives the name a host spelling for each, the first seen
        # first and each next one after a delete.
        self.spellings = {}
        for name, targets in (links or {}).items():
            targets = (targets,) if isinstance(targets, str) else targets
            self.files[dos_name(name)] = self.files[dos_name(targets[0])]
            self.spellings[dos_name(name)] = [self.files[dos_name(t)] for t in targets[1:]]
        self.directories = {dos_name(n) for n in directories}
        # Free clusters by drive letter, the default drive's first; None: the
        # drive does not answer.
        self.free = {DEFAULT_DRIVE: free_clusters, **(drives or {})}
        self.directory_room = directory_room  # new names before the directory takes a cluster; None: no end
        # Standard output redirected to a file on this drive letter, which
        # holds stdout_at bytes before the run's; None: the console.
        self.stdout_file = stdout_file
        self.stdout_at = stdout_at
        self.ignores_read_only = ignores_read_only
        self.faults = {dos_name(n): f for n, f in (faults or {}).items()}
        self.paragraphs = paragraphs
        self.cpu = cpu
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
        base = PSP_SEGMENT * 16
        top = PSP_SEGMENT + self.paragraphs
        psp = bytearray(256)
        psp[0:2] = b"\xCD\x20"                     # INT 20h, for a RET to 0
        struct.pack_into("<H", psp, 2, top)        # first segment past our memory
        psp[0x80:0x82] = b"\x00\x0D"               # an empty command tail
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
        if self.failure is None and self.result.status < 0:
            self._fail("the program neither exited nor failed within the instruction limit")
        if self.failure is None and any(h >= FIRST_FILE_HANDLE for h in self.handles):
            self._fail(f"handles left open at exit: {sorted(self.handles)}")
        if self.failure is not None:
            raise DosFailure(self.failure)
        self.result.files = {n: bytes(b) for n, b in self.files.items()}
        for name, others in self.spellings.items():
            for at, data in enumerate(others):
                self.result.files[name + " (again)" * (at + 1)] = bytes(data)
        return self.result

    def _fail(self, why):
        if self.failure is None:
            self.failure = why
        self.uc.emu_stop()

    def _stray_write(self, uc, access, address, size, value, _):
        self._fail(f"a write of {size} bytes at linear {address:05x}, outside the program's data and stack")

    def _instruction(self, uc, address, size, _):
        self.result.instructions += 1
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
        handler = {0x36: self._free_space, 0x3C: self._create, 0x3D: self._open, 0x3E: self._close,
                   0x3F: self._read, 0x40: self._write, 0x41: self._delete, 0x42: self._seek,
                   0x43: self._attributes, 0x44: self._device_info, 0x4C: self._exit}.get(service)
        if handler is None:
            return self._fail(f"int 21h service {service:02x}h, which the program has no business calling")
        handler(uc, ax)

    def _done(self, uc, ax):
        uc.reg_write(UC_X86_REG_AX, ax)
        uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) & ~1)

    def _error(self, uc, code):
        uc.reg_write(UC_X86_REG_AX, code)
        uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) | 1)

    def _name(self, uc):
        at = uc.reg_read(UC_X86_REG_DS) * 16 + uc.reg_read(UC_X86_REG_DX)
        raw = bytes(uc.mem_read(at, 128))
        if b"\0" not in raw:
            self._fail("a file name with no terminating zero")
            return ""
        return dos_name(raw[:raw.index(b"\0")].decode("ascii"))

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

    def _read_only(self, name):
        return name in self.files and self._fault(name).read_only and not self.ignores_read_only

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

    def _give_back(self, count):
        if self.free[DEFAULT_DRIVE] is not None:
            self.free[DEFAULT_DRIVE] += count

    def _held_elsewhere(self, data):
        return any(d is data for d in self.files.values()) or any(
            d is data for others in self.spellings.values() for d in others)

    def _free_space(self, uc, ax):
        number = uc.reg_read(UC_X86_REG_DX) & 0xFF
        drive = DEFAULT_DRIVE if number == 0 else chr(ord("A") + number - 1)
        if drive not in self.free:
            return self._fail(f"free space asked of drive {drive}:, which this DOS does not have")
        if self.free[drive] is None:
            return uc.reg_write(UC_X86_REG_AX, 0xFFFF)
        uc.reg_write(UC_X86_REG_AX, 1)     # sectors per cluster
        uc.reg_write(UC_X86_REG_BX, self.free[drive])
        uc.reg_write(UC_X86_REG_CX, CLUSTER_BYTES)   # bytes per sector
        uc.reg_write(UC_X86_REG_DX, max(self.free[drive], 2847))

    def _device_info(self, uc, ax):
        handle = uc.reg_read(UC_X86_REG_BX)
        if ax & 0xFF != 0:
            return self._fail(f"IOCTL function {ax & 0xFF:02x}h, which the program has no business calling")
        if handle == STDOUT and self.stdout_file is not None:
            info = ord(self.stdout_file) - ord("A")
        elif handle in (0, STDOUT, STDERR):
            info = CONSOLE
        elif handle in self.handles:
            info = ord(DEFAULT_DRIVE) - ord("A")
        else:
            return self._fail(f"IOCTL of handle {handle}, which is not open")
        uc.reg_write(UC_X86_REG_DX, info)
        self._done(uc, info)

    def _attributes(self, uc, ax):
        name = self._name(uc)
        if ax & 0xFF != 0:
            return self._fail(f"the attributes of {name} set")
        if name in self.directories:
            attributes = DIRECTORY
        elif name in self.files:
            attributes = ARCHIVE | (READ_ONLY if self._fault(name).read_only else 0)
        else:
            return self._error(uc, FILE_NOT_FOUND)
        uc.reg_write(UC_X86_REG_CX, attributes)
        self._done(uc, attributes)

    def _seek(self, uc, ax):
        whence = ax & 0xFF
        if whence > 2:
            return self._fail(f"a seek from origin {whence}")
        offset = uc.reg_read(UC_X86_REG_CX) << 16 | uc.reg_read(UC_X86_REG_DX)
        offset -= (offset & 0x80000000) << 1
        if uc.reg_read(UC_X86_REG_BX) == STDOUT and self.stdout_file is not None:
            if (whence, offset) != (1, 0):
                return self._fail("standard output moved, not asked where it stands")
            at = self.stdout_at + len(self.result.stdout)
            uc.reg_write(UC_X86_REG_DX, at >> 16)
            return self._done(uc, at & 0xFFFF)
        handle = self._file_handle(uc, "seek on")
        if handle is None:
            return
        name, position, *_ = self.handles[handle]
        if self._fault(name).seek_fails:
            return self._error(uc, INVALID_HANDLE)
        to = offset + (0, position, len(self.files[name]))[whence]
        if to < 0:
            return self._fail(f"a seek to {to}, before the start of {name}")
        self.handles[handle][1] = to
        uc.reg_write(UC_X86_REG_DX, to >> 16)
        self._done(uc, to & 0xFFFF)

    def _open(self, uc, ax):
        name = self._name(uc)
        mode = ax & 0xFF
        if mode not in (0, 2):
            return self._fail(f"{name} opened with mode {mode}, neither for reading nor for reading and writing")
        fault = self._fault(name)
        if name in self.directories or fault.open_fails:
            return self._error(uc, ACCESS_DENIED)
        if mode == 2 and name in self.files and (fault.write_denied or self._read_only(name)):
            return self._error(uc, ACCESS_DENIED)
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        self._done(uc, self._new_handle(name))

    def _create(self, uc, ax):
        name = self._name(uc)
        if uc.reg_read(UC_X86_REG_CX) != 0:
            return self._fail(f"{name} created with attributes")
        fault = self._fault(name)
        if name in self.directories or fault.create_fails or self._read_only(name):
            return self._error(uc, ACCESS_DENIED)
        if name in self.files:
            if fault.write_denied:
                return self._error(uc, ACCESS_DENIED)
            self._give_back(clusters(len(self.files[name])))
            self.files[name][:] = b""  # truncated in place, under every name it has
        else:
            if self.directory_room == 0:
                if self.free[DEFAULT_DRIVE] == 0:
                    return self._error(uc, ACCESS_DENIED)
                self._take(DEFAULT_DRIVE, 1, f"the directory's growth for {name}")
                self.directory_room = DIRECTORY_ENTRIES
            if self.directory_room is not None:
                self.directory_room -= 1
            self.files[name] = bytearray()
        self._done(uc, self._new_handle(name, created=True))

    def _delete(self, uc, ax):
        name = self._name(uc)
        if any(open_name == name for open_name, *_ in self.handles.values()):
            return self._fail(f"a delete of {name}, which is open")
        fault = self._fault(name)
        if name in self.directories or fault.delete_fails or self._read_only(name):
            return self._error(uc, ACCESS_DENIED)
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        if fault.delete_ignored is not None:
            return self._error(uc, fault.delete_ignored) if fault.delete_ignored else self._done(uc, 0)
        data = self.files.pop(name)  # the bytes live on under any other name
        if self.spellings.get(name):
            self.files[name] = self.spellings[name].pop(0)
        elif self.directory_room is not None:
            self.directory_room += 1
        if not self._held_elsewhere(data):
            self._give_back(clusters(len(data)))
        self._done(uc, 0)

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
            data = self.files.pop(name)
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
                    at = self.stdout_at + len(self.result.stdout)
                    self._take(self.stdout_file, clusters(at + len(data)) - clusters(at), "a write to standard output")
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
