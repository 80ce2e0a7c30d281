/* Memory of the ROM: code and constant data in the cartridge, initialised
 * and zeroed variables in internal work memory, whose top kilobyte is left to
 * the stacks. crt0.s copies .data there from its load address in the
 * cartridge and clears .bss, a word at a time, so both are word aligned.
 * .bss takes no room in the ROM file (NOLOAD), or the binary would be padded
 * out to the work memory's address. */
ENTRY(_start)

MEMORY {
    rom   : ORIGIN = 0x08000000, LENGTH = 32M
    iwram : ORIGIN = 0x03000000, LENGTH = 31K
}

SECTIONS {
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    } > rom

    .data : ALIGN(4) {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(4);
        __data_end = .;
    } > iwram AT > rom
    __data_load = LOADADDR(.data);

    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > iwram

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}
