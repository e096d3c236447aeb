; SCREEN.COM: writes "REAL CODE" in yellow on blue straight into video memory at the top left
; and ends with 0.
bits 16
org 100h
  mov ax, 0B800h
  mov es, ax
  xor di, di
  mov si, text
  mov ah, 1Eh
.next:
  lodsb
  test al, al
  jz .done
  stosw
  jmp .next
.done:
  mov ax, 4C00h
  int 21h
text: db "REAL CODE", 0
