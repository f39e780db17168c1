// The platform on DOS: handles of int 21h, with no C library below.
#include "platform/dos/int21.h"
#include "platform/platform.h"

namespace {
// The most inputs the look notes.
constexpr u8 most_inputs = 8;

// A file as the proof knows it: its length and the date and time of its
// last write (4202h and 5700h), as four words.
using Stamp = u16[4];
}  // namespace

// The file protocol's steps, in 16-bit code below, which the compiler would
// give a size prefix on nearly every instruction. Each takes its arguments
// in EAX and EDX and keeps EBX, ESI, EDI and EBP, as the compiler's calls do.
extern "C" {
// The handle of the file under name opened for reading, or FFFFh when none
// opens there or a device does.
u16 hiresgen_open_file(const char* name);
// The stamp of the file under name; false when none opens there.
bool hiresgen_stamp_of(const char* name, Stamp& stamp);
// The stamp of an open file; its place is left at its end.
void hiresgen_measure(u16 handle, Stamp& stamp);
// Copies a name of up to 12 characters in capitals, as the directory
// spells it.
void hiresgen_capitals(char (&to)[13], const char* name);
// Notes whether standard output is a file, and where the report stands.
void hiresgen_start();
// Whether the report's drive has the free clusters that its file takes
// grown by count bytes; not when it does not say. A write that needs a
// cluster on a drive with none free is laid by some emulators over cluster
// 0: the root directory, the FAT or the boot sector.
bool hiresgen_report_room(u16 count);
// Notes each of count names that opens, at most most_inputs, with its
// stamp, as the look at the directory.
void hiresgen_note_inputs(const char* const* names, u16 count);
// The first of count output names under which the file that the report is
// redirected into stands, with its stamp; null if none. The report is
// left where it stands in its file.
const char* hiresgen_report_into(const char* const* outputs, u16 count);
// The handle of an input opened for reading, at its start, its length in
// hiresgen_input_length; -1 when it does not open to a file, or did not
// at the look: a name that reached no file then may reach an output now.
int hiresgen_open_input(const char* name);
// Makes hiresgen_output_name a new file of size bytes, whatever stood under
// it moved aside: its handle, or one of the refusals below.
u16 hiresgen_make(unsigned long size);
// Ends what was moved aside for the output, the last moved first: dropped
// once the output is whole, else put back under its name.
void hiresgen_finish_moved(bool whole);
// Settles the output once its handle is closed, as closed says: an
// emulator may hold its bytes and lose them at the close without a word,
// so it is opened again and its length compared with what went in. Whole,
// it replaces for good what was moved aside, and true; else it is removed
// and what stood under its name put back.
bool hiresgen_settle(bool closed);

// Shared with the code below, which the compiler does not see use them.
[[gnu::used]] char hiresgen_output_name[13];
// What the look found: each input's name, null where it did not open, and
// its stamp; the input that no longer opens so after a move.
[[gnu::used]] u8 hiresgen_look_count;
[[gnu::used]] const char* hiresgen_opened[most_inputs];
[[gnu::used]] Stamp hiresgen_noted[most_inputs];
[[gnu::used]] const char* hiresgen_changed;
[[gnu::used]] const char* const* hiresgen_look_names;
// The length of the file opened for reading last; the run reads one file
// at a time.
[[gnu::used]] unsigned long hiresgen_input_length;
// The bytes written to the output being made.
[[gnu::used]] unsigned long hiresgen_output_written;
// Standard output redirected to a file: its drive as 36h names it (1 for
// A:), or 0 for a device; and where the report stands in the file.
[[gnu::used]] u8 hiresgen_report_drive;
[[gnu::used]] unsigned long hiresgen_report_at;
}

// hiresgen_make's refusals: FFFFh, the name may not be cleared or the file
// not made; these two, and FFFDh to FFFFh are no handle.
namespace {
constexpr u16 full = 0xFFFE;     // no room on the drive, even with the old file gone
constexpr u16 changed = 0xFFFD;  // an input no longer opens as at the look
}  // namespace

// Nothing under the output's name is opened for writing or deleted: it is
// moved aside to HIRESGEN.~00, or the next of these names that is free,
// until the name no longer opens, and every input that opened at the look
// must then open with the same stamp, or everything goes back. A name that
// is read-only, or does not open for reading and writing for a reason
// other than "not found" (a host file that the emulator may not write but
// would delete), is refused with nothing moved; that open writes nothing
// and, unlike one for reading alone, does not wait on a FIFO. 56h answers
// "access denied" for an aside name that exists as for other reasons: the
// name is looked at before the next is tried. A fresh name is deleted
// once, since a host link to nothing does not open either and a create
// would follow it. The drive must have the clusters of the output and one
// more for its directory to grow; where it has them only with the old
// file gone, the old file goes first. Then 5Bh makes the file, or 3Ch on
// DOS 2, where the name has just been shown free.
asm(R"(
        .section .text.hiresgen_files, "ax"
        .code16
hiresgen_make:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movl    %eax, %ebp
        movb    $0x36, %ah
        xorw    %dx, %dx
        int     $0x21
        cmpw    $-1, %ax
        je      .Lfull
        mulw    %cx
        movw    %ax, .Lcluster
        movw    %dx, .Lcluster+2
        movw    %bx, .Lfree
        xchgl   %eax, %ebp
        call    .Lclusters
        incl    %eax
        xchgl   %eax, %ebp
        xorl    %eax, %eax
        movl    %eax, .Lold
.Lprobe:
        movw    $hiresgen_output_name, %dx
        movw    $0x4300, %ax
        int     $0x21
        jc      1f
        testb   $1, %cl
        jnz     .Lrefused
1:      movw    $0x3d02, %ax
        int     $0x21
        jnc     .Lstands
        cmpw    $2, %ax
        jne     .Lrefused
        cmpb    $0, .Lmoved_count
        jne     .Lprove
        movb    $0x41, %ah
        int     $0x21
        jmp     .Lroom
.Lrefused:
        movw    $0xffff, %bx
        jmp     .Lundo
.Lstands:
        xchgw   %ax, %bx
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        pushw   %dx
        pushw   %ax
        popl    %eax
        call    .Lclusters
        addl    %eax, .Lold
        movb    $0x3e, %ah
        int     $0x21
        cmpb    $4, .Lmoved_count
        jae     .Lrefused
.Lnext_aside:
        cmpb    $'9', .Laside+10
        ja      .Lrefused
        movw    $hiresgen_output_name, %dx
        movw    $.Laside, %di
        movb    $0x56, %ah
        int     $0x21
        jnc     .Lmoved_one
        cmpw    $5, %ax
        jne     .Lrefused
        movw    %di, %dx
        movw    $0x4300, %ax
        int     $0x21
        jc      .Lrefused
        call    .Lstep
        jmp     .Lnext_aside
.Lmoved_one:
        movzbw  .Lmoved_count, %bx
        incb    .Lmoved_count
        shlw    %bx
        movw    .Laside+10, %ax
        movw    %ax, .Lmoved(%bx)
        call    .Lstep
        jmp     .Lprobe
.Lprove:
        xorw    %si, %si
1:      movw    %si, %ax
        cmpb    hiresgen_look_count, %al
        jae     .Lroom
        movw    %si, %bx
        shlw    $2, %bx
        movl    hiresgen_opened(%bx), %eax
        movl    %eax, hiresgen_changed
        testl   %eax, %eax
        jz      2f
        movw    $.Lnow, %dx
        calll   hiresgen_stamp_of
        movw    $0xfffd, %bx
        testb   %al, %al
        jz      .Lundo
        pushw   %si
        movw    $.Lnow, %di
        shlw    $3, %si
        addw    $hiresgen_noted, %si
        movw    $4, %cx
        repe cmpsw
        popw    %si
        jne     .Lundo
2:      incw    %si
        jmp     1b
.Lroom:
        movzwl  .Lfree, %eax
        cmpl    %ebp, %eax
        jae     .Lcreate
        addl    .Lold, %eax
        cmpl    %ebp, %eax
        jb      .Lfull
        movb    $1, %al
        calll   hiresgen_finish_moved
.Lcreate:
        movb    $0x30, %ah
        int     $0x21
        movw    $hiresgen_output_name, %dx
        xorw    %cx, %cx
        cmpb    $3, %al
        movb    $0x5b, %ah
        jae     1f
        movb    $0x3c, %ah
1:      int     $0x21
        jc      .Lrefused
        jmp     .Lmade
.Lfull:
        movw    $0xfffe, %bx
.Lundo:
        xorb    %al, %al
        calll   hiresgen_finish_moved
        xchgw   %ax, %bx
.Lmade:
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

# The clusters of EAX bytes, in EAX; a near call's, as is the next.
.Lclusters:
        addl    .Lcluster, %eax
        decl    %eax
        xorl    %edx, %edx
        divl    .Lcluster
        ret

# The next aside name: its two digits count up from 00.
.Lstep:
        incb    .Laside+11
        cmpb    $'9', .Laside+11
        jbe     1f
        movb    $'0', .Laside+11
        incb    .Laside+10
1:      ret

hiresgen_finish_moved:
        pushl   %ebx
        pushl   %edi
        movb    %al, %cl
1:      movzbw  .Lmoved_count, %bx
        decw    %bx
        js      3f
        movb    %bl, .Lmoved_count
        shlw    %bx
        movw    .Lmoved(%bx), %ax
        movw    %ax, .Laside+10
        movw    $.Laside, %dx
        movw    $hiresgen_output_name, %di
        movb    $0x41, %ah
        testb   %cl, %cl
        jnz     2f
        movb    $0x56, %ah
2:      int     $0x21
        jmp     1b
3:      popl    %edi
        popl    %ebx
        retl

hiresgen_settle:
        pushl   %ebx
        movw    $hiresgen_output_name, %dx
        testb   %al, %al
        jz      1f
        movw    $0x3d00, %ax
        int     $0x21
        jc      1f
        xchgw   %ax, %bx
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        subw    hiresgen_output_written, %ax
        sbbw    hiresgen_output_written+2, %dx
        orw     %ax, %dx
        pushf
        movb    $0x3e, %ah
        int     $0x21
        popf
        movb    $1, %al
        je      2f
        movw    $hiresgen_output_name, %dx
1:      movb    $0x41, %ah
        int     $0x21
        xorw    %ax, %ax
2:      pushw   %ax
        calll   hiresgen_finish_moved
        popw    %ax
        popl    %ebx
        retl

hiresgen_open_file:
        movb    $0, %cl
# The same in the mode in CL.
.Lopen:
        pushl   %ebx
        movw    %ax, %dx
        movb    $0x3d, %ah
        movb    %cl, %al
        int     $0x21
        jc      2f
        movw    %ax, %bx
        movw    $0x4400, %ax
        int     $0x21
        jc      1f
        testb   $0x80, %dl
        jz      3f
1:      movb    $0x3e, %ah
        int     $0x21
2:      movw    $-1, %bx
3:      movw    %bx, %ax
        popl    %ebx
        retl

hiresgen_stamp_of:
        movb    $0, %cl
# The same for a file opened for reading and writing, which, unlike a file
# opened for reading alone, does not wait on a FIFO.
.Lstamp:
        pushl   %ebx
        pushl   %edx
        calll   .Lopen
        popl    %edx
        movw    %ax, %bx
        incw    %ax
        jz      1f
        movw    %bx, %ax
        calll   hiresgen_measure
        movb    $0x3e, %ah
        int     $0x21
        movb    $1, %al
1:      popl    %ebx
        retl

hiresgen_measure:
        pushl   %ebx
        pushl   %edi
        movw    %ax, %bx
        movw    %dx, %di
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        stosw
        xchgw   %ax, %dx
        stosw
        movw    $0x5700, %ax
        int     $0x21
        xchgw   %ax, %cx
        stosw
        xchgw   %ax, %dx
        stosw
        popl    %edi
        popl    %ebx
        retl

hiresgen_capitals:
        pushl   %esi
        pushl   %edi
        movw    %ax, %di
        movw    %dx, %si
        movw    $12, %cx
1:      lodsb
        cmpb    $'a', %al
        jb      2f
        cmpb    $'z', %al
        ja      2f
        subb    $'a' - 'A', %al
2:      stosb
        testb   %al, %al
        loopnz  1b
        movb    $0, (%di)
        popl    %edi
        popl    %esi
        retl

hiresgen_note_inputs:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %eax, hiresgen_look_names
        movb    %dl, hiresgen_look_count
        xchgw   %ax, %si
        xorw    %bx, %bx
1:      cmpb    hiresgen_look_count, %bl
        jae     3f
        movw    %bx, %di
        shlw    $2, %di
        lodsl
        pushl   %eax
        movw    %di, %dx
        shlw    %dx
        addw    $hiresgen_noted, %dx
        calll   hiresgen_stamp_of
        popl    %edx
        testb   %al, %al
        jz      2f
        movl    %edx, hiresgen_opened(%di)
2:      incw    %bx
        jmp     1b
3:      popl    %edi
        popl    %esi
        popl    %ebx
        retl

hiresgen_report_room:
        pushl   %ebx
        movzwl  %ax, %eax
        addl    hiresgen_report_at, %eax
        pushl   %eax
        movb    $0x36, %ah
        movb    hiresgen_report_drive, %dl
        int     $0x21
        cmpw    $-1, %ax
        je      1f
        mulw    %cx
        movw    %ax, .Lcluster
        movw    %dx, .Lcluster+2
        popl    %eax
        call    .Lclusters
        xchgl   %eax, %ecx
        movl    hiresgen_report_at, %eax
        call    .Lclusters
        subl    %eax, %ecx
        movzwl  %bx, %eax
        cmpl    %ecx, %eax
        setae   %al
        popl    %ebx
        retl
1:      popl    %eax
        xorw    %ax, %ax
        popl    %ebx
        retl

hiresgen_start:
        pushl   %ebx
        movw    $0x4400, %ax
        movw    $1, %bx
        int     $0x21
        jc      1f
        testb   $0x80, %dl
        jnz     1f
        andb    $0x3f, %dl
        incw    %dx
        movb    %dl, hiresgen_report_drive
        movw    $0x4201, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        movw    %ax, hiresgen_report_at
        movw    %dx, hiresgen_report_at+2
1:      popl    %ebx
        retl

hiresgen_report_into:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   hiresgen_report_at
        movw    %ax, %si
        shlw    $2, %dx
        addw    %ax, %dx
        movw    %dx, %di
        movw    $1, %ax
        movw    $.Lreport, %dx
        calll   hiresgen_measure
        popw    %dx
        popw    %cx
        movw    $1, %bx
        movw    $0x4200, %ax
        int     $0x21
1:      xorl    %eax, %eax
        cmpw    %di, %si
        jae     3f
        movl    (%si), %eax
        pushl   %eax
        movw    $.Lnow, %dx
        movb    $2, %cl
        calll   .Lstamp
        popl    %ebx
        testb   %al, %al
        jz      2f
        pushw   %si
        pushw   %di
        movw    $.Lnow, %si
        movw    $.Lreport, %di
        movw    $4, %cx
        repe cmpsw
        popw    %di
        popw    %si
        xchgl   %eax, %ebx
        je      3f
2:      addw    $4, %si
        jmp     1b
3:      popl    %edi
        popl    %esi
        popl    %ebx
        retl

hiresgen_open_input:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movw    %ax, %si
        xorw    %bx, %bx
1:      cmpb    hiresgen_look_count, %bl
        jae     4f
        movw    %bx, %di
        shlw    $2, %di
        cmpl    $0, hiresgen_opened(%di)
        jne     3f
        addw    hiresgen_look_names, %di
        movw    (%di), %di
        pushw   %si
2:      lodsb
        scasb
        jne     2f
        testb   %al, %al
        jnz     2b
2:      popw    %si
        je      6f
3:      incw    %bx
        jmp     1b
4:      movw    %si, %ax
        calll   hiresgen_open_file
        movw    %ax, %bx
        incw    %ax
        jz      6f
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        jc      5f
        movw    %ax, hiresgen_input_length
        movw    %dx, hiresgen_input_length+2
        movw    $0x4200, %ax
        xorw    %dx, %dx
        int     $0x21
        jc      5f
        orw     %dx, %ax
        movw    %bx, %ax
        jz      7f
5:      movb    $0x3e, %ah
        int     $0x21
6:      movw    $-1, %ax
7:      movswl  %ax, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

        .data
# The aside names' two digits, and those of each name moved for the
# output being made, in the order moved. The digits only grow in a run,
# and a name that exists is passed over, so that no leftover of an
# interrupted run is overwritten.
.Laside:
        .asciz  "HIRESGEN.~00"
        .section .bss.hiresgen_files, "aw", @nobits
        .balign 4
.Lcluster:      .skip 4
.Lold:          .skip 4
.Lfree:         .skip 2
.Lnow:          .skip 8
.Lreport:       .skip 8
.Lmoved:        .skip 8
.Lmoved_count:  .skip 1
        .text
        .code16gcc
)");

namespace platform {

namespace {
constexpr u16 stdout_handle = 1;
constexpr u16 stderr_handle = 2;

// Whether the report has stopped for want of room.
bool report_stopped;

char shown[13];

// The output being written, so that its close can settle it. The jobs
// make one output at a time, so one record serves.
Handle output = no_file;
}  // namespace

// DOS starts a program with its standard handles open; a report redirected
// into a file grows on that file's drive, which may fill under it.
void start() { hiresgen_start(); }

// Each input that opens is noted with its stamp. A report redirected into
// a file is measured: a file under an output's name with its stamp is the
// one it goes into. Outputs are opened for reading and writing.
Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs, u16 output_count) {
  hiresgen_note_inputs(inputs, input_count < most_inputs ? input_count : most_inputs);
  Listing seen;
  if (hiresgen_report_drive == 0) return seen;
  const char* const into = hiresgen_report_into(outputs, output_count);
  if (into != nullptr) {
    hiresgen_capitals(shown, into);
    seen.out_into_output = shown;
  }
  return seen;
}

Handle open_for_read(const char* name) { return hiresgen_open_input(name); }

Size length(Handle) { return hiresgen_input_length; }

Handle create_for_write(const char* name, Size size, Refusal& refusal) {
  hiresgen_capitals(hiresgen_output_name, name);
  const u16 made = hiresgen_make(size);
  if (made == changed) {
    hiresgen_capitals(shown, hiresgen_changed);
    refusal.same_as = shown;
  }
  refusal.disk_full = made == full;
  if (made >= changed) return no_file;
  hiresgen_output_written = 0;
  return output = made;
}

int read(Handle file, u8* bytes, u16 count) {
  u16 got;
  return dos::read(static_cast<u16>(file), bytes, count, got) ? got : -1;
}

bool write(Handle file, const u8* bytes, u16 count) {
  if (count == 0) return true;
  u16 wrote;
  if (!dos::write(static_cast<u16>(file), bytes, count, wrote)) return false;
  if (file == output) hiresgen_output_written += wrote;
  return wrote == count;
}

bool close(Handle file) {
  const bool closed = dos::close(static_cast<u16>(file));
  if (file != output) return closed;
  output = no_file;
  return hiresgen_settle(closed);
}

void abandon(Handle file) {
  dos::close(static_cast<u16>(file));
  output = no_file;
  hiresgen_settle(false);
}

// A short count is a full disk under a redirected stream. A report in a
// file stops at the first write that would need a cluster its drive does
// not have free, as it would end on a full disk; the outputs that fill the
// drive may share it, so each write asks again.
bool write_console(Stream stream, const char* bytes, u16 count) {
  if (count == 0) return true;
  const bool report = stream == Stream::out;
  if (report && hiresgen_report_drive != 0) {
    if (report_stopped || !hiresgen_report_room(count)) {
      report_stopped = true;
      return false;
    }
  }
  u16 wrote;
  if (!dos::write(report ? stdout_handle : stderr_handle, bytes, count, wrote)) return false;
  if (report) hiresgen_report_at += wrote;
  return wrote == count;
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
