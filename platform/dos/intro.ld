/* INTRO.COM: one segment from offset 100h (after the PSP). Code and
   read-only data, data, then .bss (the heap's bytes among it), then the
   4 KB stack; the link fails when that does not fit the 64 KB segment,
   when the file would exceed 16 KB, or when anything needs running before
   the program's entry. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : { *(.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Kept from garbage collection, so that the check below sees them. */
  .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
  __image_end = .;
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*) *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  .stack (NOLOAD) : {
    . += 4096;
    __stack_top = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0,
       "INTRO.COM: a static constructor would never run")
/* The file, all that lies before .bss, within the 16 KB the intro was
   written for. */
ASSERT(__image_end - 0x100 <= 16384,
       "INTRO.COM: the file exceeds 16 KB")
/* The stack top must stay below 10000h: ESP's high half must be 0. */
ASSERT(__stack_top <= 0xFFFC,
       "INTRO.COM: code, data, heap and stack exceed the 64 KB segment")
