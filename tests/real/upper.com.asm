; UPPER.COM: a resident program in front of DOS. Its INT 21h handler turns what any program
; writes to standard output (AH=40h, BX=1) into capitals, answers AX=FE00h with AX='UP', and
; hands every call on to the handler it found.
bits 16
org 100h

  jmp install

old21: dd 0

handler:
  cmp ax, 0FE00h
  jne .write
  mov ax, 'UP'
  iret
.write:
  cmp ah, 40h
  jne .chain
  cmp bx, 1
  jne .chain
  push cx
  push si
  mov si, dx
  jcxz .done
.next:
  mov al, [si]
  cmp al, 'a'
  jb .keep
  cmp al, 'z'
  ja .keep
  sub al, 20h
  mov [si], al
.keep:
  inc si
  loop .next
.done:
  pop si
  pop cx
  mov ah, 40h
.chain:
  jmp far [cs:old21]
resident_end:

install:
  mov ax, 3521h
  int 21h
  mov [old21], bx
  mov [old21 + 2], es
  mov ax, 2521h
  mov dx, handler
  int 21h
  mov ah, 09h
  mov dx, banner
  int 21h
  mov ax, 3100h
  mov dx, (resident_end - $$ + 100h + 15) / 16
  int 21h

banner: db "upper resident", 13, 10, "$"
