// Start-up of the .COM program, the one int 21h of the C++ code, and the
// command line DOS hands it. DOS
// loads it at 100h with CS = DS = ES = SS = its PSP and SP near the top of
// its memory. Before the compiled code,
// which needs a 386 and a whole 64 KiB segment, the start-up makes sure of
// both, in plain 8086 code, and refuses with a message otherwise. It then
// clears the upper half of ESP and .bss, which is not in the file, four
// bytes a store.
#include "common/types.h"
#include "platform/dos/int21.h"
#include "platform/platform.h"

asm(R"(
        .section .text.start, "ax"
        .code16
        .globl _start
_start:
        cld
        # FLAGS bits 12-15 are always set on an 8086 or 80186 and always
        # clear on an 80286 in real mode; a 386 lets them change.
        pushf
        popw    %ax
        movw    %ax, %cx
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      .Lno_386
        movw    %cx, %ax
        orw     $0xf000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0xf000, %ax
        jz      .Lno_386
        # The PSP's word at 2 is the first segment past the program's
        # memory; code, data, image and stack need 1000h paragraphs.
        movw    %cs, %ax
        movw    2, %bx
        subw    %ax, %bx
        cmpw    $0x1000, %bx
        jb      .Lno_memory
        movzwl  %sp, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        shrw    $2, %cx
        xorl    %eax, %eax
        rep stosl
        calll   hiresgen_main
        movb    $0x4c, %ah
        int     $0x21
.Lno_386:
        movw    $.Lcpu_text, %dx
        movw    $.Lcpu_end - .Lcpu_text, %cx
        jmp     .Lrefuse
.Lno_memory:
        movw    $.Lmemory_text, %dx
        movw    $.Lmemory_end - .Lmemory_text, %cx
.Lrefuse:
        movw    $0x4000, %ax
        movw    $2, %bx
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21
.Lcpu_text:
        .ascii  "hiresgen needs an 80386 or later.\r\n"
.Lcpu_end:
.Lmemory_text:
        .ascii  "hiresgen needs 64 KB of free memory.\r\n"
.Lmemory_end:

        # void hiresgen_int21(): AX, BX, CX, DX and DI are loaded from
        # hiresgen_registers, int 21h is called, and the five are stored
        # back with the carry flag. EBX, ESI, EDI and EBP are kept for the
        # compiler's callers, whole, whatever DOS does to their upper halves.
        .section .text.int21, "ax"
        .globl  hiresgen_int21
hiresgen_int21:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        movw    hiresgen_registers, %ax
        movw    hiresgen_registers+2, %bx
        movw    hiresgen_registers+4, %cx
        movw    hiresgen_registers+6, %dx
        movw    hiresgen_registers+8, %di
        int     $0x21
        movw    %ax, hiresgen_registers
        movw    %bx, hiresgen_registers+2
        movw    %cx, hiresgen_registers+4
        movw    %dx, hiresgen_registers+6
        movw    %di, hiresgen_registers+8
        setc    hiresgen_registers+10
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

        .section .bss.registers, "aw", @nobits
        .balign 2
        .globl  hiresgen_registers
hiresgen_registers:
        .skip   12
        .code16gcc
)");

// The PSP's command tail, at 80h (com.ld): its length, then the text after
// the program's name.
extern "C" const u8 hiresgen_command_tail[128];

namespace {
// The tail in words: each space, tab and control character a zero byte,
// so that each word ends as a string does; the last byte is never written.
char words[128];
}  // namespace

// The index'th word, copied out of the tail and never written in place;
// nullptr past the last.
const char* platform::argument(u16 index) {
  const u8 length = hiresgen_command_tail[0] & 0x7F;  // at most 127: words ends in a zero byte
  const char* found = nullptr;
  char before = '\0';
  for (u8 i = 0; i < length; ++i) {
    const u8 c = hiresgen_command_tail[1 + i];
    const char kept = c > ' ' ? static_cast<char>(c) : '\0';
    words[i] = kept;
    if (kept != '\0' && before == '\0' && index-- == 0) found = &words[i];
    before = kept;
  }
  return found;
}
