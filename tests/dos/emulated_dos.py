"""A DOS of the tests' own, for running hiresgen.com under a CPU emulator.

The program runs in 16-bit real mode under Unicorn. The DOS here builds a
PSP and sets SP as DOS does, leaves garbage in the upper halves of the
32-bit registers, as a real DOS may, keeps files in memory under their DOS
names, and answers the int 21h services the program calls as DOS documents
them: CF set and the DOS error code in AX on failure, a short count with CF
clear on a full disk, 0 at the end of a file. Two names may share one file,
as a host link under an emulator does: a create truncates the shared file, a
delete removes only the name. Any other service or interrupt, a write outside
the program's own data and stack, a handle left open at exit, a delete of an
open file, or a run past the instruction limit fails the run loudly.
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
                 count_instructions=False, instruction_limit=INSTRUCTION_LIMIT):
        self.com = com
        self.writable_from = writable_from
        self.files = {dos_name(n): bytearray(b) for n, b in files.items()}
        # A link is a second name for the very same bytes.
        for name, target in (links or {}).items():
            self.files[dos_name(name)] = self.files[dos_name(target)]
        self.directories = {dos_name(n) for n in directories}
        self.faults = {dos_name(n): f for n, f in (faults or {}).items()}
        self.paragraphs = paragraphs
        self.cpu = cpu
        self.stdout_room = stdout_room
        self.count_instructions = count_instructions
        self.instruction_limit = instruction_limit
        self.handles = {}  # handle to [name, position]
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
        handler = {0x3C: self._create, 0x3D: self._open, 0x3E: self._close, 0x3F: self._read,
                   0x40: self._write, 0x41: self._delete, 0x4C: self._exit}.get(service)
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
        return self.faults.get(name, Fault())

    def _new_handle(self, name):
        handle = FIRST_FILE_HANDLE
        while handle in self.handles:
            handle += 1
        self.handles[handle] = [name, 0]
        return handle

    def _open(self, uc, ax):
        name = self._name(uc)
        if ax & 0xFF != 0:
            return self._fail(f"{name} opened with mode {ax & 0xFF}, not for reading")
        if name in self.directories or self._fault(name).open_fails:
            return self._error(uc, ACCESS_DENIED)
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        self._done(uc, self._new_handle(name))

    def _create(self, uc, ax):
        name = self._name(uc)
        if uc.reg_read(UC_X86_REG_CX) != 0:
            return self._fail(f"{name} created with attributes")
        if name in self.directories or self._fault(name).create_fails:
            return self._error(uc, ACCESS_DENIED)
        if name in self.files:
            self.files[name][:] = b""  # truncated in place, under every name it has
        else:
            self.files[name] = bytearray()
        self._done(uc, self._new_handle(name))

    def _delete(self, uc, ax):
        name = self._name(uc)
        if any(open_name == name for open_name, _ in self.handles.values()):
            return self._fail(f"a delete of {name}, which is open")
        if name in self.directories or self._fault(name).delete_fails:
            return self._error(uc, ACCESS_DENIED)
        if name not in self.files:
            return self._error(uc, FILE_NOT_FOUND)
        del self.files[name]  # the bytes live on under any other name
        self._done(uc, 0)

    def _close(self, uc, ax):
        handle = uc.reg_read(UC_X86_REG_BX)
        if handle not in self.handles:
            return self._fail(f"close of handle {handle}, which is not open")
        name, _ = self.handles.pop(handle)
        if self._fault(name).close_fails:
            return self._error(uc, INVALID_HANDLE)
        self._done(uc, 0)

    def _buffer(self, uc):
        return uc.reg_read(UC_X86_REG_DS) * 16 + uc.reg_read(UC_X86_REG_DX), uc.reg_read(UC_X86_REG_CX)

    def _read(self, uc, ax):
        handle = uc.reg_read(UC_X86_REG_BX)
        if handle not in self.handles:
            return self._fail(f"read from handle {handle}, which is not open")
        at, count = self._buffer(uc)
        name, position = self.handles[handle]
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
                self.result.stdout += data
            else:
                self.result.stderr += data
            return self._done(uc, len(data))
        if handle not in self.handles:
            return self._fail(f"write to handle {handle}, which is not open")
        name, position = self.handles[handle]
        room = self._fault(name).disk_full_after
        if room is not None:
            data = data[:max(0, room - position)]
        self.files[name][position:position + len(data)] = data
        self.handles[handle][1] += len(data)
        self._done(uc, len(data))

    def _check_buffer(self, at, count):
        base = PSP_SEGMENT * 16
        if at < base + self.writable_from or at + count > base + min(0x10000, self.paragraphs * 16):
            self._fail(f"a read into {at:05x}+{count}, outside the program's data and stack")

    def _exit(self, uc, ax):
        self.result.status = ax & 0xFF
        uc.emu_stop()
