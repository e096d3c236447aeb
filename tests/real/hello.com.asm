; HELLO.COM: prints through DOS, reads a key, writes a file and reads it back, and ends with
; the key's digit as its exit code.
bits 16
org 100h

start:
  mov ah, 09h
  mov dx, greeting
  int 21h
  mov ah, 08h                 ; a key, no echo
  int 21h
  mov [key], al
  mov [got + 5], al
  mov ah, 40h
  mov bx, 1
  mov cx, got_len
  mov dx, got
  int 21h

  mov ah, 3Ch                 ; create HELLO.TXT
  xor cx, cx
  mov dx, file_name
  int 21h
  jc failed
  mov bx, ax
  mov ah, 40h
  mov cx, text_len
  mov dx, text
  int 21h
  jc failed
  mov ah, 3Eh
  int 21h

  mov ax, 3D00h               ; and read it back
  mov dx, file_name
  int 21h
  jc failed
  mov bx, ax
  mov ah, 3Fh
  mov cx, 200
  mov dx, buffer
  int 21h
  jc failed
  push ax
  mov ah, 3Eh
  int 21h
  pop cx
  mov ah, 40h
  mov bx, 1
  mov dx, buffer
  int 21h

  mov al, [key]
  sub al, '0'
  mov ah, 4Ch
  int 21h

failed:
  mov ah, 09h
  mov dx, failure
  int 21h
  mov ax, 4CFFh
  int 21h

greeting: db "Hello from real code", 13, 10, "$"
got:      db "Key: ?", 13, 10
got_len   equ $ - got
file_name: db "HELLO.TXT", 0
text:     db "written by HELLO.COM", 13, 10
text_len  equ $ - text
failure:  db "HELLO: a file operation failed", 13, 10, "$"
key:      db 0
buffer:   times 200 db 0
