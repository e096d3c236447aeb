; Code for the CPU's tests of instruction boundaries and of host writes over code the engine
; has translated: a table of the routines' offsets, then the routines (far procedures).
bits 16
org 0

  dw sti_halt, straight, straight_patch, sti_loop, note_cx, noted_cx, self_writer

; Halts right after STI, with interrupts off before it.
sti_halt:
  cli
  nop
  nop
  sti
  hlt
  retf

; Straight code that the engine takes as one block; a test changes the value of the last MOV.
straight:
  mov ax, 1
  mov bx, 2
  mov cx, 3
  mov dx, 4
  times 48 nop                ; the last MOV some paragraphs away from the first ones
  mov si, 5
straight_patch equ $ - 2
  retf

; Counts CX down from 1000 in a LOOP to itself right after STI.
sti_loop:
  mov cx, 1000
  sti
.wait:
  loop .wait
  retf

; An interrupt handler that notes the CX of the code it interrupted.
note_cx:
  mov [cs:noted_cx], cx
  push ax
  mov al, 20h
  out 20h, al
  pop ax
  iret
noted_cx: dw 0FFFFh

; Writes a word next to its own code a thousand times.
self_writer:
  mov cx, 1000
.write:
  mov [cs:written], cx
  loop .write
  retf
written: dw 0
