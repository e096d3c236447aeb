; NOVECTOR.COM: points INT 60h at a paragraph of its own that holds no code (zeros) and calls
; it. Exit code 0 if it ever comes back.
bits 16
org 100h

start:
  mov ax, 2560h
  mov dx, empty
  int 21h
  int 60h
  mov ax, 4C00h
  int 21h

  align 16, db 0
empty:
  times 16 db 0
