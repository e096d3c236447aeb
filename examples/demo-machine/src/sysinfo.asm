; SYSINFO.COM, the demo media's one real DOS program: prints the DOS version, the free
; conventional memory and the CD-ROM drives, and ends with 0. Assembled with nasm by
; make-media.sh.
bits 16
org 100h

  mov sp, stack_top           ; keep only what the program needs, as a well-behaved .COM does
  mov ah, 4Ah
  mov bx, (stack_top - $$ + 100h + 15) / 16
  int 21h

  mov ah, 09h
  mov dx, banner
  int 21h

  mov ah, 30h                 ; DOS version: AL major, AH minor
  int 21h
  push ax
  call decimal
  mov dl, '.'
  mov ah, 02h
  int 21h
  pop ax
  mov al, ah
  call decimal2

  mov ah, 09h
  mov dx, memory_text
  int 21h
  mov ah, 48h                 ; the largest free block, in paragraphs
  mov bx, 0FFFFh
  int 21h
  mov ax, bx
  mov cl, 6                   ; KiB
  shr ax, cl
  call decimal16
  mov ah, 09h
  mov dx, kib_text
  int 21h

  mov ax, 1500h               ; CD-ROM drives
  xor bx, bx
  int 2Fh
  test bx, bx
  jz .no_cd
  push cx
  mov ah, 09h
  mov dx, cd_text
  int 21h
  pop cx
  mov dl, cl
  add dl, 'A'
  mov ah, 02h
  int 21h
  mov dl, ':'
  int 21h
  jmp .end
.no_cd:
  mov ah, 09h
  mov dx, no_cd_text
  int 21h
.end:
  mov ah, 09h
  mov dx, line_end
  int 21h
  mov ax, 4C00h
  int 21h

; AL as a decimal number.
decimal:
  xor ah, ah
decimal16:                    ; AX as a decimal number
  xor cx, cx
  mov bx, 10
.divide:
  xor dx, dx
  div bx
  push dx
  inc cx
  test ax, ax
  jnz .divide
.print:
  pop dx
  add dl, '0'
  mov ah, 02h
  int 21h
  loop .print
  ret

; AL as two decimal digits.
decimal2:
  xor ah, ah
  mov bl, 10
  div bl
  push ax
  mov dl, al
  add dl, '0'
  mov ah, 02h
  int 21h
  pop ax
  mov dl, ah
  add dl, '0'
  mov ah, 02h
  int 21h
  ret

banner:      db "SYSINFO 1.0: DOS $"
memory_text: db ", $"
kib_text:    db " KB of conventional memory free, $"
cd_text:     db "CD-ROM drives from $"
no_cd_text:  db "no CD-ROM drives$"
line_end:    db 13, 10, "$"
  align 2
  times 256 db 0
stack_top:
