# Start-up of the .COM program: DOS loads it at 100h with CS = DS = ES = SS
# and SP at the top of the segment. The C++ code uses 32-bit registers, so
# the upper halves of ESP are cleared; .bss is not in the file and is
# zeroed here.
        .code16gcc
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
