; TSRFREE.COM: hooks INT 60h, frees its own memory block (the one its PSP heads) and then asks
; DOS to keep it resident (31h) with exit code 7, as a careless resident program does.
; Exit code 1: DOS refused to free the block.
bits 16
org 100h

start:
  mov ax, 2560h
  mov dx, handler
  int 21h
  mov ah, 49h                ; ES is the PSP at the start
  int 21h
  jc failed
  mov ax, 3107h
  mov dx, (end_of_program - start + 100h + 15) / 16
  int 21h
failed:
  mov ax, 4C01h
  int 21h

handler:
  mov ax, 1234h
  iret
end_of_program:
