; TICKS.COM: waits until the BIOS's tick count (INT 1Ah AH=00h) has moved on three times,
; then asks TICKTSR.COM (INT 2Fh AX=FE01h) for its count of timer ticks; ends with 1 when none
; answers, 2 when it has counted fewer than three, 0 when it has counted them.
bits 16
org 100h
  mov cx, 3
.tick:
  push cx
  xor ah, ah
  int 1Ah
  mov bx, dx
.same:
  xor ah, ah
  int 1Ah
  cmp dx, bx
  je .same
  pop cx
  loop .tick

  mov ax, 0FE01h
  xor dx, dx
  int 2Fh
  cmp ax, 0FE01h
  je .absent
  test dx, dx
  jnz .enough
  cmp ax, 3
  jb .none
.enough:
  mov ah, 09h
  mov dx, counted
  int 21h
  mov ax, 4C00h
  int 21h
.none:
  mov ax, 4C02h
  int 21h
.absent:
  mov ax, 4C01h
  int 21h
counted: db "ticks counted", 13, 10, "$"
