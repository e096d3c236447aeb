; RELOC.EXE: an MZ program in three segments, whose segment references the loader relocates:
; it prints a text from its data segment, calls a far procedure in a third segment, and ends
; with the exit code that procedure returns (42). Its stack is a segment of its own.
; One flat file: offsets within a segment are taken from the segment's first byte.
bits 16
org 0

mz:
  db "MZ"
  dw file_size % 512
  dw (file_size + 511) / 512
  dw (relocations_end - relocations) / 4
  dw (module - mz) / 16      ; header paragraphs
  dw 20h                     ; paragraphs needed beyond the module: the stack
  dw 0FFFFh                  ; as many as there are
  dw (stack_seg - module) / 16
  dw 200h                    ; SP
  dw 0
  dw start - code_seg        ; IP
  dw (code_seg - module) / 16
  dw relocations - mz
  dw 0
relocations:
  dw fix_data - code_seg, (code_seg - module) / 16
  dw fix_far - code_seg, (code_seg - module) / 16
relocations_end:
  align 16, db 0

module:
code_seg:
start:
  mov ax, (data_seg - module) / 16
fix_data equ $ - 2
  mov ds, ax
  mov ah, 09h
  mov dx, message - data_seg
  int 21h
  call (other_seg - module) / 16 : far_proc - other_seg
fix_far equ $ - 2
  mov ah, 4Ch
  int 21h

  align 16, db 0
other_seg:
far_proc:                  ; DS is still the caller's data segment
  mov ah, 09h
  mov dx, from_far - data_seg
  int 21h
  mov al, 42
  retf

  align 16, db 0
data_seg:
message:  db "RELOC: data segment reached", 13, 10, "$"
from_far: db "RELOC: far procedure reached", 13, 10, "$"
  align 16, db 0
stack_seg:
file_size equ stack_seg - mz
