// The platform on DOS: handles of int 21h, with no C library below.
//
// The services used, the carry flag as the failure: version (30h), free
// space (36h), the handle services 3Ch to 40h, delete (41h), moving in a
// file (42h), attributes (4300h), what a handle is (4400h), exit (4Ch),
// rename (56h), a file's date and time (5700h) and create-new (5Bh, on DOS
// 3 and later). An input that did not open at the look does not open later.
// A name is renamed aside until it no longer opens, four times at most, for
// the host spellings an emulator may give it. After closing an output, it is
// opened again and its length compared with the bytes written, since an
// emulator may lose buffered writes at the close without a word: whole, the
// moved file is deleted, else the output is and the moved file goes back. A
// standard output that 4400h shows to be a file is followed from where it
// stands: each report write first asks its drive for the clusters it would
// add, and with too few the report stops there. A write of 0 bytes never
// reaches DOS, which would take it as a truncation. DOS matches names
// without regard to case on its own, so there is no directory to list; host
// links are seen by their effect, when an input no longer opens as it did
// once an output's old file is renamed aside.
#include "platform/dos/int21.h"
#include "platform/platform.h"

// The file protocol, in 16-bit code below, where the compiler would give a
// size prefix to nearly every instruction: these functions, and, under
// their C++ names, platform::start, open_for_read, write, close, abandon
// and write_console. Each takes its arguments in EAX, EDX and ECX, as the
// compiler's calls pass them, and keeps EBX, ESI, EDI and EBP.
extern "C" {
// The look at the directory: each of count names (at most eight) is noted,
// and whether it opens to a file, with its stamp: its length and the date
// and time of its last write (4202h, 5700h).
void hiresgen_note_inputs(const char* const* names, u16 count);
// The first of count output names under which stands the file that the
// report is redirected into, told by its stamp, in capitals in
// hiresgen_shown; null if none. Each is opened for reading and writing,
// which, unlike an open for reading alone, does not wait on a FIFO; the
// report is left where it stands in its file.
const char* hiresgen_report_into(const char* const* outputs, u16 count);
// Makes the output under name as a new file of size bytes: its handle, or
// one of the refusals below.
u16 hiresgen_make(const char* name, unsigned long size);

extern char hiresgen_shown[13];
extern unsigned long hiresgen_input_length;
// Standard output redirected to a file: its drive as 36h names it (1 for
// A:), or 0 for a device; and where the report stands in the file.
extern u8 hiresgen_report_drive;
extern unsigned long hiresgen_report_at;
}

// Nothing under the output's name is opened for writing or deleted: it is
// renamed aside to HIRESGEN.~00, or the next of these names that is free,
// until the name no longer opens, and every input that opened at the look
// must then open with the same stamp, or everything goes back. A name that
// is read-only, or does not open for reading and writing for a reason
// other than "not found" (a host file that the emulator may not write but
// would delete), is refused with nothing moved. 56h answers "access
// denied" for an aside name that exists as for other reasons: the name is
// looked at before the next is tried. A fresh name is deleted once, since
// a host link to nothing does not open either and a create would follow
// it. The drive must have the clusters of the output and one more for its
// directory to grow; where it has them only with the old file gone, the
// old file goes first. Then 5Bh makes the file, or 3Ch on DOS 2, where the
// name has just been shown free.
asm(R"(
        .section .text.hiresgen_files, "ax"
        .code16
hiresgen_make:
        pushal
        xchgw   %ax, %si
        movw    $.Lname, %di
        call    .Lcapitals
        xorb    %dl, %dl
        call    .Lspace
        jc      .Lfull
        movw    %bx, .Lfree
        xorl    %ebp, %ebp
.Lprobe:
        movw    $.Lname, %dx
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
        call    .Lto_end
        pushw   %dx
        pushw   %ax
        popl    %eax
        call    .Lclusters
        addl    %eax, %ebp
        movb    $0x3e, %ah
        int     $0x21
        cmpb    $4, .Lmoved_count
        jae     .Lrefused
.Lnext_aside:
        movb    .Lnumber, %al
        cmpb    $100, %al
        jae     .Lrefused
        call    .Lname_aside
        movw    $.Lname, %dx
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
        incb    .Lnumber
        jmp     .Lnext_aside
.Lmoved_one:
        movzbw  .Lmoved_count, %bx
        incb    .Lmoved_count
        movb    .Lnumber, %al
        movb    %al, .Lmoved(%bx)
        incb    .Lnumber
        jmp     .Lprobe
.Lprove:
        movw    $.Llook, %si
1:      lodsw
        xchgw   %ax, %dx
        lodsw
        testw   %dx, %dx
        jz      .Lroom
        testb   %al, %al
        jz      2f
        pushw   %dx
        xorb    %al, %al
        call    .Lsame
        popw    %dx
        jne     .Lchanged
2:      addw    $8, %si
        jmp     1b
.Lchanged:
        movw    %dx, %si
        movw    $hiresgen_shown, %di
        call    .Lcapitals
        movw    $0xfffd, %bx
        jmp     .Lundo
.Lroom:
        movl    20(%esp), %eax
        call    .Lclusters
        incl    %eax
        movzwl  .Lfree, %ecx
        cmpl    %eax, %ecx
        jae     .Lcreate
        addl    %ebp, %ecx
        cmpl    %eax, %ecx
        jb      .Lfull
        movb    $1, %al
        call    .Lfinish
.Lcreate:
        movb    $0x30, %ah
        int     $0x21
        movw    $.Lname, %dx
        xorw    %cx, %cx
        cmpb    $3, %al
        movb    $0x5b, %ah
        jae     1f
        movb    $0x3c, %ah
1:      int     $0x21
        jc      .Lrefused
        movw    %ax, .Loutput
        andl    $0, hiresgen_output_written
        jmp     .Lreturn
.Lfull:
        movw    $0xfffe, %bx
.Lundo:
        xorb    %al, %al
# Ends what was moved aside as AL says, and returns BX.
.Lend:
        pushw   %bx
        call    .Lfinish
        popw    %ax
# The compiler's callers' registers back, and EAX for the result.
.Lreturn:
        movl    %eax, 28(%esp)
        popal
        retl

# platform::close: closes a file. The output being made is then settled:
# an emulator may lose its bytes at the close without a word, so it is
# opened again and its length compared with what went in. Whole, it
# replaces for good what was moved aside; else it is removed and what
# stood under its name put back, as platform::abandon does at once.
        .globl  _ZN8platform5closeEi
_ZN8platform5closeEi:
        pushal
        xchgw   %ax, %bx
        movb    $0x3e, %ah
        int     $0x21
        setnc   %al
        cmpw    .Loutput, %bx
        jne     .Lreturn
        jmp     .Lsettle
        .globl  _ZN8platform7abandonEi
_ZN8platform7abandonEi:
        pushal
        xchgw   %ax, %bx
        movb    $0x3e, %ah
        int     $0x21
        xorb    %al, %al
# The output, its handle closed as AL says, opened again and its length
# compared with what went in.
.Lsettle:
        orw     $-1, .Loutput
        movw    $.Lname, %dx
        testb   %al, %al
        jz      1f
        movw    $0x3d00, %ax
        int     $0x21
        jc      1f
        xchgw   %ax, %bx
        call    .Lto_end
        subw    hiresgen_output_written, %ax
        sbbw    hiresgen_output_written+2, %dx
        orw     %ax, %dx
        pushf
        movb    $0x3e, %ah
        int     $0x21
        popf
        movw    $1, %bx
        movb    %bl, %al
        je      .Lend
        movw    $.Lname, %dx
1:      movb    $0x41, %ah
        int     $0x21
        xorw    %bx, %bx
        jmp     .Lundo

# platform::write: counts the bytes that reach the output being made.
        .globl  _ZN8platform5writeEiPKht
_ZN8platform5writeEiPKht:
        pushal
        xchgw   %ax, %bx
        movb    $1, %al
        jcxz    .Lreturn
        movw    .Loutput, %di
        movw    $hiresgen_output_written, %si
# Writes CX bytes from DX to handle BX, and adds the count written to the
# 32-bit number at SI when BX is DI: AL is whether all of them went.
.Lwrite:
        movb    $0x40, %ah
        int     $0x21
        jc      1f
        cmpw    %di, %bx
        jne     2f
        addw    %ax, (%si)
        adcw    $0, 2(%si)
2:      cmpw    %ax, %cx
        sete    %al
        jmp     .Lreturn
1:      xorb    %al, %al
        jmp     .Lreturn

hiresgen_note_inputs:
        pushal
        xchgw   %ax, %si
        movw    $.Llook, %di
1:      decw    %dx
        js      .Lreturn
        pushw   %dx
        lodsl
        stosw
        xchgw   %ax, %dx
        scasw
        xorb    %al, %al
        pushw   %di
        call    .Lstamp
        popw    %di
        jc      2f
        incb    -2(%di)
2:      addw    $8, %di
        popw    %dx
        jmp     1b

hiresgen_report_into:
        pushal
        xchgw   %ax, %si
        movw    %dx, %bp
        movw    $1, %bx
        movw    $.Lreport, %di
        call    .Lmeasure
        movw    $0x4200, %ax
        movw    hiresgen_report_at, %dx
        movw    hiresgen_report_at+2, %cx
        int     $0x21
1:      xorl    %eax, %eax
        decw    %bp
        js      .Lreturn
        lodsl
        xchgw   %ax, %dx
        pushw   %si
        pushw   %dx
        movw    $.Lreport, %si
        movb    $2, %al
        call    .Lsame
        popw    %si
        je      2f
        popw    %si
        jmp     1b
2:      popw    %ax
        movw    $hiresgen_shown, %di
        call    .Lcapitals
        movw    $hiresgen_shown, %ax
        jmp     .Lreturn

# platform::open_for_read: an input opened at its start, with its length
# in hiresgen_input_length; -1 when it does not open to a file, or did not
# at the look: a name that reached no file then may reach an output now.
        .globl  _ZN8platform13open_for_readEPKc
_ZN8platform13open_for_readEPKc:
        pushal
        xchgw   %ax, %dx
        movw    $.Llook, %bx
1:      movw    (%bx), %di
        testw   %di, %di
        jz      4f
        cmpb    $0, 2(%bx)
        jne     3f
        movw    %dx, %si
2:      lodsb
        scasb
        jne     3f
        testb   %al, %al
        jnz     2b
        jmp     6f
3:      addw    $12, %bx
        jmp     1b
4:      xorb    %al, %al
        call    .Lopen
        jc      6f
        call    .Lto_end
        jc      5f
        movw    %ax, hiresgen_input_length
        movw    %dx, hiresgen_input_length+2
        xorb    %al, %al
        call    .Lseek
        movw    %bx, %ax
        jnc     7f
5:      movb    $0x3e, %ah
        int     $0x21
6:      movw    $-1, %ax
7:      movswl  %ax, %eax
        jmp     .Lreturn

# platform::write_console: a short count is a full disk under a
# redirected stream. A report in a file stops at the first write that
# would need a cluster its drive does not have free (or does not say), as
# it would end on a full disk: a write that needs a cluster on a drive with
# none free is laid by some emulators over cluster 0, the root directory,
# the FAT or the boot sector. The outputs that fill the drive may share it,
# so each write asks again.
        .globl  _ZN8platform13write_consoleENS_6StreamEPKct
_ZN8platform13write_consoleENS_6StreamEPKct:
        pushal
        xchgw   %ax, %bx
        incw    %bx
        movb    $1, %al
        jcxz    5f
        cmpw    $1, %bx
        jne     2f
        cmpb    $0, hiresgen_report_drive
        je      2f
        cmpb    $0, .Lstopped
        jne     1f
        pushw   %dx
        pushw   %cx
        movzwl  %cx, %eax
        addl    hiresgen_report_at, %eax
        xchgl   %eax, %esi
        movb    hiresgen_report_drive, %dl
        call    .Lspace
        jc      3f
        xchgl   %eax, %esi
        call    .Lclusters
        xchgl   %eax, %edi
        movl    hiresgen_report_at, %eax
        call    .Lclusters
        subl    %eax, %edi
        cmpw    %di, %bx
3:      popw    %cx
        popw    %dx
        movw    $1, %bx
        jb      1f
2:      movw    $1, %di
        movw    $hiresgen_report_at, %si
        jmp     .Lwrite
1:      movb    $1, .Lstopped
        xorb    %al, %al
5:      jmp     .Lreturn

# platform::start: whether standard output is a file, its drive, and where
# the report stands in it, since it grows on that drive, which may fill.
        .globl  _ZN8platform5startEv
_ZN8platform5startEv:
        pushal
        movw    $0x4400, %ax
        movw    $1, %bx
        int     $0x21
        jc      .Lreturn
        testb   $0x80, %dl
        jnz     .Lreturn
        andb    $0x3f, %dl
        incw    %dx
        movb    %dl, hiresgen_report_drive
        movb    $1, %al
        call    .Lseek
        movw    %ax, hiresgen_report_at
        movw    %dx, hiresgen_report_at+2
        jmp     .Lreturn

# The steps below are near calls' and keep no register of the caller's.
# Ends what was moved aside, the last moved first: with AL set, once the
# output is whole, it is deleted; else it is renamed back under the name.
.Lfinish:
        movb    %al, %cl
1:      movzbw  .Lmoved_count, %bx
        decw    %bx
        js      3f
        movb    %bl, .Lmoved_count
        movb    .Lmoved(%bx), %al
        call    .Lname_aside
        movw    $.Laside, %dx
        movw    $.Lname, %di
        movb    $0x41, %ah
        testb   %cl, %cl
        jnz     2f
        movb    $0x56, %ah
2:      int     $0x21
        jmp     1b
3:      ret

# DX names a file, AL is the open mode, SI a stamp: ZF set when the file
# opens with that stamp. SI is kept.
.Lsame:
        movw    $.Lnow, %di
        pushw   %si
        call    .Lstamp
        popw    %si
        jc      1f
        pushw   %si
        movw    $.Lnow, %di
        movw    $4, %cx
        repe cmpsw
        popw    %si
        ret
1:      orb     $1, %al
        ret

# DX names a file, AL is the open mode, DI is where its stamp goes: CF set
# when it does not open to a file; DI is past the stamp otherwise.
.Lstamp:
        call    .Lopen
        jc      1f
        call    .Lmeasure
        movb    $0x3e, %ah
        int     $0x21
1:      ret

# DX names a file, AL is the open mode: BX is its handle, or CF is set when
# it does not open, or opens to a device, which is closed again.
.Lopen:
        movb    $0x3d, %ah
        int     $0x21
        jc      2f
        xchgw   %ax, %bx
        movw    $0x4400, %ax
        int     $0x21
        jc      1f
        testb   $0x80, %dl
        jz      2f
1:      movb    $0x3e, %ah
        int     $0x21
        stc
2:      ret

# The stamp of the file of handle BX at DI, which goes past it; the place
# in the file is left at its end.
.Lmeasure:
        call    .Lto_end
        stosw
        xchgw   %ax, %dx
        stosw
        movw    $0x5700, %ax
        int     $0x21
        xchgw   %ax, %cx
        stosw
        xchgw   %ax, %dx
        stosw
        ret

# Moves to the end of the file of handle BX: DX:AX is its length; CF on
# failure. .Lseek moves to the place that AL names as 42h does: the start,
# where the file stands or its end.
.Lto_end:
        movb    $2, %al
.Lseek:
        movb    $0x42, %ah
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        ret

# DL names a drive as 36h does: BX is its free clusters and .Lcluster the
# bytes of one; CF when the drive does not say.
.Lspace:
        movb    $0x36, %ah
        int     $0x21
        cmpw    $-1, %ax
        stc
        je      1f
        mulw    %cx
        movw    %ax, .Lcluster
        movw    %dx, .Lcluster+2
        clc
1:      ret

# Copies the name at SI, of up to 12 characters, to DI in capitals, as the
# directory spells it.
.Lcapitals:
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
        ret

# The clusters of EAX bytes, in EAX.
.Lclusters:
        addl    .Lcluster, %eax
        decl    %eax
        xorl    %edx, %edx
        divl    .Lcluster
        ret

# Names the aside name of number AL, below 100, in .Laside.
.Lname_aside:
        aam
        xchgb   %al, %ah
        addw    $0x3030, %ax
        movw    %ax, .Laside+10
        ret

        .data
# The output being made, so that its writes are counted and its close
# settles it; FFFFh while none is.
.Loutput:
        .word   0xffff
# An aside name, HIRESGEN.~00 to HIRESGEN.~99 by its number.
.Laside:
        .asciz  "HIRESGEN.~00"
        .section .bss.hiresgen_files, "aw", @nobits
        .balign 4
        .globl  hiresgen_input_length, hiresgen_report_at, hiresgen_shown, hiresgen_report_drive
hiresgen_input_length:   .skip 4
hiresgen_output_written: .skip 4
hiresgen_report_at:      .skip 4
.Lcluster:      .skip 4
.Lfree:         .skip 2
.Lnow:          .skip 8
.Lreport:       .skip 8
# The number of the next aside name to try, and those of each name moved
# for the output being made, in the order moved. The number only grows in
# a run, and a name that exists is passed over, so that no leftover of an
# interrupted run is overwritten.
.Lnumber:       .skip 1
.Lmoved:        .skip 4
# The look: for each input its name's offset, whether it opened, and its
# stamp; a name of 0 ends it.
.Llook:         .skip 12 * 9
.Lname:         .skip 13
hiresgen_shown: .skip 13
hiresgen_report_drive: .skip 1
.Lmoved_count:  .skip 1
# Whether the report has stopped for want of room.
.Lstopped:      .skip 1
        .text
        .code16gcc
)");

namespace platform {

namespace {
constexpr u16 most_inputs = 8;
// hiresgen_make's refusals, which are no handle: FFFFh, the name may not
// be cleared or the file not made, and these.
constexpr u16 full = 0xFFFE;     // no room on the drive, even with the old file gone
constexpr u16 changed = 0xFFFD;  // an input no longer opens as at the look
}  // namespace

Listing list_directory(const char* const* inputs, u16 input_count, const char* const* outputs, u16 output_count) {
  hiresgen_note_inputs(inputs, input_count < most_inputs ? input_count : most_inputs);
  Listing seen;
  if (hiresgen_report_drive != 0) seen.out_into_output = hiresgen_report_into(outputs, output_count);
  return seen;
}

Size length(Handle) { return hiresgen_input_length; }

Handle create_for_write(const char* name, Size size, Refusal& refusal) {
  const u16 made = hiresgen_make(name, size);
  if (made == changed) refusal.same_as = hiresgen_shown;
  refusal.disk_full = made == full;
  return made >= changed ? no_file : made;
}

int read(Handle file, u8* bytes, u16 count) {
  u16 got;
  return dos::read(static_cast<u16>(file), bytes, count, got) ? got : -1;
}

void exit(int status) { dos::exit(static_cast<u8>(status)); }

}  // namespace platform
