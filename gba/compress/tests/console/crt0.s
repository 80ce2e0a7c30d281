@ Start-up of the unpacking ROM: the first word branches over the cartridge
@ header, then the IRQ and System stacks are set and main is called. The ROM
@ has no initialised or zeroed data, so nothing is copied.
.section .text.start
.global _start
.arm
_start:
  b reset
  .fill 188,1,0
reset:
  mov r0, #0x12
  msr cpsr_c, r0
  ldr sp, =0x03007FA0
  mov r0, #0x1F
  msr cpsr_c, r0
  ldr sp, =0x03007F00
  ldr r3, =main
  mov lr, pc
  bx r3
1: b 1b
.ltorg
