; Code for the CPU's tests: routines that native code calls, each ending as its caller expects.
; The table at offset 0 gives each routine's offset, in the order of the Case enum of
; tests/platform/cpu/cpu_test.cpp; the data the tests set and read follows it.
bits 16
cpu 386
org 0

table:
  dw add_regs, call_int60, iret_handler, retf2_handler, far_call, chain_pushf, port_io
  dw wait_for_irq, halt_for_irq, count_down, invalid_opcode, divide_by_zero, cli_forever
  dw jump_nowhere, protected_mode, call_int61, irq_handler, int62_handler, patched, int0_handler
  dw int6_handler, jump_chain, flags_after_int60, after_sti, after_popf, count_handler
data:
far_target: dd 0          ; +34h: a far pointer the tests fill
irq_seen:   db 0          ; +38h
counter:    dw 0          ; +39h
saw_int6:   db 0          ; +3Bh
counted:    dw 0FFFFh     ; +3Ch: the counter when count_handler ran

; EAX += EBX, ECX = ECX + EDX with the carry in, as 32-bit registers.
add_regs:
  add eax, ebx
  adc ecx, edx
  retf

; An INT to whatever the tests put at vector 60h; the caller gets its registers.
call_int60:
  int 60h
  retf

; An interrupt handler: AX = 5, flags back as they were pushed.
iret_handler:
  mov ax, 5
  stc
  iret

; A handler in the DOS way: CF set in the flags it returns.
retf2_handler:
  mov ax, 6
  stc
  retf 2

; CALL FAR to the far pointer (a stub of a far procedure).
far_call:
  call far [cs:far_target]
  retf

; PUSHF + CALL FAR to the far pointer (an interrupt handler's stub), as a hook chains.
chain_pushf:
  pushf
  call far [cs:far_target]
  retf

; Reads port 300h, writes it back plus one, then reads a word from 300h.
port_io:
  mov dx, 300h
  in al, dx
  inc al
  out dx, al
  in ax, dx
  mov bx, ax
  retf

; Waits with interrupts enabled until irq_handler has run.
wait_for_irq:
  sti
.loop:
  cmp byte [cs:irq_seen], 0
  je .loop
  retf

; Waits in HLT for an interrupt.
halt_for_irq:
  sti
  hlt
  mov al, [cs:irq_seen]
  retf

; CX times round a LOOP: 1 + CX + 1 instructions.
count_down:
  loop count_down
  retf

; An opcode no x86 knows (0F FF).
invalid_opcode:
  db 0Fh, 0FFh
  mov al, [cs:saw_int6]
  retf

; DIV by zero; int0_handler makes the divisor 1, so the DIV is done again and passes.
divide_by_zero:
  mov ax, 10
  xor dx, dx
  xor bx, bx
  div bx
  retf

; An endless loop with interrupts disabled.
cli_forever:
  cli
.loop:
  jmp .loop

; A jump past the end of memory (an offset beyond the segment, which the CPU takes as is).
jump_nowhere:
  mov eax, 200000h
  jmp eax

; Into protected mode.
protected_mode:
  mov eax, cr0
  or al, 1
  mov cr0, eax
.loop:
  jmp .loop

; An INT 61h (native) whose handler calls vector 62h (real code) in turn.
call_int61:
  int 61h
  retf

; A hardware interrupt's handler: notes it and ends it at the master controller.
irq_handler:
  mov byte [cs:irq_seen], 1
  push ax
  mov al, 20h
  out 20h, al
  pop ax
  iret

int62_handler:
  inc word [cs:counter]
  mov dx, 62h
  iret

; Code the tests overwrite between calls: AX = the immediate.
patched:
  mov ax, 1111h
  retf

int0_handler:
  mov bx, 1
  iret

; INT 6 from an invalid opcode: notes it and steps over the two bytes.
int6_handler:
  push bp
  mov bp, sp
  add word [bp+2], 2
  pop bp
  mov byte [cs:saw_int6], 1
  iret

; A hook that chains with a far jump to the far pointer (an interrupt handler's stub), its
; caller's frame still on the stack.
jump_chain:
  jmp far [cs:far_target]

; With interrupts disabled, an OUT to port 301h (which raises IRQ 3 at once), then STI and
; three counts: the interrupt comes after the instruction that follows STI.
after_sti:
  cli
  mov word [cs:counter], 0
  mov dx, 301h
  out dx, al
  sti
  inc word [cs:counter]
  inc word [cs:counter]
  inc word [cs:counter]
  retf

; The same with a POPF that sets IF: the interrupt comes right after it.
after_popf:
  cli
  mov word [cs:counter], 0
  mov dx, 301h
  out dx, al
  pushf
  pop ax
  or ax, 200h
  push ax
  popf
  inc word [cs:counter]
  inc word [cs:counter]
  retf

; IRQ 3's handler for those: notes the counter and ends the interrupt.
count_handler:
  push ax
  mov ax, [cs:counter]
  mov [cs:counted], ax
  mov al, 20h
  out 20h, al
  pop ax
  iret

; INT 60h with CF and ZF set and interrupts enabled; the flags afterwards in BX.
flags_after_int60:
  sti
  xor ax, ax
  stc
  int 60h
  pushf
  pop bx
  retf
