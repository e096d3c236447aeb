; FAULTS.COM: the fault its command tail names: DIV (a division by zero, with no handler of
; its own), OPCODE (an invalid opcode), NOWHERE (a jump past the end of memory), CLI (an endless
; loop with interrupts disabled), HANDLED (a division by zero that its own INT 0 handler
; handles; then it ends with 0).
bits 16
org 100h
  mov al, [82h]
  cmp al, 'D'
  je divide
  cmp al, 'O'
  je opcode
  cmp al, 'N'
  je nowhere
  cmp al, 'C'
  je interrupts_off
  cmp al, 'H'
  je handled
  mov ax, 4C01h
  int 21h

divide:
  xor bx, bx
  mov ax, 1
  div bx
  mov ax, 4C00h
  int 21h

opcode:
  db 0Fh, 0FFh
  mov ax, 4C00h
  int 21h

nowhere:
  mov eax, 200000h
  jmp eax

interrupts_off:
  cli
.loop:
  jmp .loop

handled:
  mov ax, 2500h
  mov dx, int0
  int 21h
  xor bx, bx
  mov ax, 7
  xor dx, dx
  div bx                     ; the handler makes BX 1, and the DIV runs again
  mov ah, 09h
  mov dx, done
  int 21h
  mov ax, 4C00h
  int 21h
int0:
  mov bx, 1
  iret
done: db "divided after INT 0", 13, 10, "$"
