// Start-up of the .COM program. DOS loads it at 100h with CS = DS = ES = SS
// and SP at the top of the segment; the compiled code uses 32-bit registers,
// so the upper half of ESP is cleared. .bss is not in the file: it is
// zeroed here before main runs.
asm(R"(
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movzwl  %sp, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   main
        movb    $0x4c, %ah
        int     $0x21
)");
