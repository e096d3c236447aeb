; CHECKUP.COM: asks INT 21h AX=FE00h; ends with 0 when UPPER.COM answers, 1 when DOS does.
bits 16
org 100h
  mov ax, 0FE00h
  int 21h
  cmp ax, 'UP'
  jne .absent
  mov ah, 09h
  mov dx, present
  int 21h
  mov ax, 4C00h
  int 21h
.absent:
  mov ax, 4C01h
  int 21h
present: db "upper answers", 13, 10, "$"
