/* The unpacking ROM: code only, from the start of the cartridge. */
ENTRY(_start)
MEMORY { rom : ORIGIN = 0x08000000, LENGTH = 32M }
SECTIONS {
  .text : { *(.text.start) *(.text*) *(.rodata*) } > rom
  /DISCARD/ : { *(.data*) *(.bss*) *(.ARM.*) *(.comment) }
}
