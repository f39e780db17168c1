// Start-up of the .COM program, and the command line DOS hands it. DOS
// loads it at 100h with CS = DS = ES = SS = its PSP and SP near the top of
// its memory. Before the compiled code,
// which needs a 386 and a whole 64 KiB segment, the start-up makes sure of
// both, in plain 8086 code, and refuses with a message otherwise. It then
// clears the upper half of ESP and .bss, which is not in the file, four
// bytes a store.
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

        # const char* platform::argument(u16 index), index in AX as
        # -mregparm=3 passes it. DOS lays the text after the program's name
        # in the PSP at 80h: its length, then the text. It is copied to
        # words, never written in place, with each space, tab and control
        # character a zero byte, so that each word ends as a string does;
        # the index'th word's start in words is returned, or 0 past the last.
        .section .text.argument, "ax"
        .globl  _ZN8platform8argumentEt
_ZN8platform8argumentEt:
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        xchgw   %ax, %bx
        xorl    %edx, %edx
        movw    $0x80, %si
        movw    $.Lwords, %di
        lodsb
        andw    $0x7f, %ax              # at most 127: words ends in a zero byte
        xchgw   %ax, %cx
        movb    $0, %ah                 # the byte before: none
        jcxz    .Ldone
.Lnext:
        lodsb
        cmpb    $0x20, %al
        ja      .Lkeep
        movb    $0, %al
.Lkeep:
        stosb
        testb   %al, %al
        jz      .Lafter
        testb   %ah, %ah
        jnz     .Lafter
        subw    $1, %bx                 # a word starts: the one asked for when the count runs out
        jnc     .Lafter
        leaw    -1(%di), %dx
.Lafter:
        movb    %al, %ah
        loop    .Lnext
.Ldone:
        movl    %edx, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        retl

        .section .bss.words, "aw", @nobits
.Lwords:
        .space  128
        .code16gcc
)");
