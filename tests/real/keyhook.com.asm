; KEYHOOK.COM: hooks INT 09h, reads each scan code from port 60h itself and chains to the BIOS;
; reads three keys through INT 16h and prints, for each, the scan code its hook saw first and
; the character the BIOS gave. Puts the vector back and ends with 0.
bits 16
org 100h

  mov ax, 3509h
  int 21h
  mov [old09], bx
  mov [old09 + 2], es
  mov ax, 2509h
  mov dx, hook
  int 21h
  mov cx, 3
.key:
  push cx
  xor ah, ah
  int 16h
  mov [line + 12], al
  mov al, [seen]
  call hex
  mov [line + 5], ax
  mov ah, 09h
  mov dx, line
  int 21h
  pop cx
  loop .key
  push ds
  lds dx, [old09]
  mov ax, 2509h
  int 21h
  pop ds
  mov ax, 4C00h
  int 21h

; AL as two hexadecimal digits in AL (high) and AH (low).
hex:
  mov ah, al
  shr al, 4
  and ah, 0Fh
  add ax, '00'
  cmp al, '9'
  jbe .low
  add al, 7
.low:
  cmp ah, '9'
  jbe .done
  add ah, 7
.done:
  ret

hook:
  push ax
  in al, 60h
  test al, 80h               ; key releases are not counted
  jnz .chain
  mov [cs:seen], al
.chain:
  pop ax
  jmp far [cs:old09]

old09: dd 0
seen:  db 0
line:  db "scan ?? key ?", 13, 10, "$"
