; CDCHECK.COM: asks the CD-ROM redirector (INT 2Fh AX=1500h) for its drives, checks the first
; with AX=150Bh, then prints the file named by its command tail (a path on that drive, as
; D:\README.TXT) through DOS. Exit code 0, 1 without a redirector, 2 if the file cannot be read.
bits 16
org 100h

  mov ax, 1500h
  xor bx, bx
  int 2Fh
  test bx, bx
  jz .none
  mov [count], bl
  mov [first], cl
  add bl, '0'
  mov [drives + 10], bl
  add cl, 'A'
  mov [drives + 17], cl
  mov ah, 09h
  mov dx, drives
  int 21h
  mov ax, 150Bh
  mov cl, [first]
  xor ch, ch
  int 2Fh
  cmp bx, 0ADADh
  jne .none
  test ax, ax
  jz .none

  ; the tail as an ASCIIZ path
  mov si, 81h
.skip:
  lodsb
  cmp al, ' '
  je .skip
  dec si
  mov dx, si
.find_end:
  lodsb
  cmp al, 0Dh
  je .ended
  cmp al, ' '
  jne .find_end
.ended:
  mov byte [si - 1], 0
  mov ax, 3D00h
  int 21h
  jc .unreadable
  mov bx, ax
.read:
  mov ah, 3Fh
  mov cx, 512
  mov dx, buffer
  int 21h
  jc .unreadable
  test ax, ax
  jz .close
  mov cx, ax
  push bx
  mov ah, 40h
  mov bx, 1
  int 21h
  pop bx
  jmp .read
.close:
  mov ah, 3Eh
  int 21h
  mov ax, 4C00h
  int 21h
.none:
  mov ah, 09h
  mov dx, no_cd
  int 21h
  mov ax, 4C01h
  int 21h
.unreadable:
  mov ax, 4C02h
  int 21h

drives: db "CD drives ? from ?:", 13, 10, "$"
no_cd:  db "no CD-ROM redirector", 13, 10, "$"
count:  db 0
first:  db 0
buffer:
