; STACKPSP.EXE: an MZ program whose header puts its stack in its own PSP (SS 16 paragraphs
; below the load module, SP at the end of the command tail). It checks that SS is its PSP,
; pushes and pops through it, prints and ends with exit code 5 (1 if SS was not its PSP).
bits 16
org 0

mz:
  db "MZ"
  dw file_size % 512
  dw (file_size + 511) / 512
  dw 0                       ; no relocations
  dw (module - mz) / 16      ; header paragraphs
  dw 0                       ; nothing needed beyond the module
  dw 0FFFFh
  dw 0FFF0h                  ; SS: the PSP
  dw 100h                    ; SP: the top of the command tail
  dw 0
  dw start - module          ; IP
  dw 0                       ; CS
  dw 1Ch
  dw 0
  align 16, db 0

module:
start:
  mov ax, ss
  mov bx, ds                 ; the PSP, as DOS starts a program
  cmp ax, bx
  jne wrong
  mov cx, 20h
.push:
  push cx
  loop .push
  mov cx, 20h
.pop:
  pop ax
  loop .pop
  push cs
  pop ds
  mov ah, 09h
  mov dx, message - module
  int 21h
  mov ax, 4C05h
  int 21h
wrong:
  mov ax, 4C01h
  int 21h

message: db "stack in the PSP", 13, 10, "$"
  align 16, db 0
file_size equ $ - mz
