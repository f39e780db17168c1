/* A flat .COM image: code and data from 100h, .bss last and not stored.
   Linked as ELF, then copied out as raw bytes, so that section groups and
   the map behave as in any other link. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
/* The PSP's command tail, where DOS lays it. */
hiresgen_command_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text   : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data   : { *(.data .data.*) }
  .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* Nothing runs before hiresgen_main, so no global may need a constructor. */
ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor; the start-up runs none")
/* That code, data and image leave room for the stack is checked from the
   map, in check_size.cmake. */
