@ Start-up code of the ROM. The console starts the cartridge in ARM state at
@ its first word, which must branch over the 192-byte header that follows it.
@ The header is left zero but for the fixed byte at 0xB2: emulators that
@ start without the console's own start-up program accept it so, and a
@ header tool can fill in the logo and checksum for real hardware.
@
@ Then the IRQ and System mode stacks are set (the BIOS keeps its own at the
@ top of internal work memory), initialised data is copied to internal work
@ memory, the zeroed data cleared, and main called. The ARM7TDMI has no blx:
@ main, compiled to Thumb, is reached through bx, which switches state.

.section .text.start, "ax"
.global _start
.arm
_start:
    b reset
    .fill 0xB2 - 4, 1, 0
    .byte 0x96
    .fill 0xC0 - 0xB3, 1, 0

reset:
    mov r0, #0x12                @ IRQ mode
    msr cpsr_c, r0
    ldr sp, =0x03007FA0
    mov r0, #0x1F                @ System mode
    msr cpsr_c, r0
    ldr sp, =0x03007F00

    @ .data from its place in the ROM to internal work memory, a word at a time
    ldr r0, =__data_load
    ldr r1, =__data_start
    ldr r2, =__data_end
1:  cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo 1b

    @ .bss zeroed
    ldr r1, =__bss_start
    ldr r2, =__bss_end
    mov r3, #0
2:  cmp r1, r2
    strlo r3, [r1], #4
    blo 2b

    ldr r3, =main
    mov lr, pc
    bx r3
3:  b 3b

.ltorg
