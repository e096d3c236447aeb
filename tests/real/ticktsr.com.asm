; TICKTSR.COM: a resident timer hook. Its INT 08h handler counts the ticks and chains to the
; handler it found; INT 2Fh AX=FE01h answers with the count in DX:AX.
bits 16
org 100h

  jmp install

old08: dd 0
old2f: dd 0
ticks: dd 0

timer:
  add word [cs:ticks], 1
  adc word [cs:ticks + 2], 0
  jmp far [cs:old08]

multiplex:
  cmp ax, 0FE01h
  jne .chain
  mov ax, [cs:ticks]
  mov dx, [cs:ticks + 2]
  iret
.chain:
  jmp far [cs:old2f]
resident_end:

install:
  mov ax, 3508h
  int 21h
  mov [old08], bx
  mov [old08 + 2], es
  mov ax, 352Fh
  int 21h
  mov [old2f], bx
  mov [old2f + 2], es
  mov ax, 2508h
  mov dx, timer
  int 21h
  mov ax, 252Fh
  mov dx, multiplex
  int 21h
  mov ax, 3100h
  mov dx, (resident_end - $$ + 100h + 15) / 16
  int 21h
