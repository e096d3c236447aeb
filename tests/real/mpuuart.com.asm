; MPUUART.COM [/P:port] file: plays a MIDI timeline through an MPU-401 in UART mode, doing the
; timing itself as the music drivers of DOS games do.
;
; 1. Reset (FFh to the command port), a missing acknowledgement taken as an MPU-401 left in
;    UART mode; then UART mode (3Fh), which must be acknowledged (FEh on the data port).
; 2. Channel 0 of the timer runs at 1193182 / 1193 Hz (about 1 kHz) with its own INT 08h
;    handler, which counts the timer's input clocks since play began and passes every
;    65536th clock on to the BIOS's handler, so that the time of day keeps its 18.2 Hz.
; 3. Each event goes out at the first timer interrupt at or after its time, each byte once
;    status bit 6 says the MPU-401 takes data; channel messages use running status. Between
;    events it halts, dropping any MIDI input and looking for Esc.
; 4. The timer and its vector are put back and a reset takes the MPU-401 out of UART mode.
;
; The timeline ("MTL1"): after the four bytes of its mark, events in time order, each a
; dword time (timer input clocks from the start of play), a word count and that many MIDI
; bytes (whole messages); an event of no bytes ends it.
;
; Exit codes: 0 played (or stopped with Esc), 1 command line, 2 file unreadable, 3 not a
; timeline, 4 no MPU-401 or it stopped taking data.
bits 16
cpu 386
org 100h

RELOAD equ 1193
PATH_MAX equ 80

start:
  mov sp, stack_top
  mov ah, 4Ah                 ; keep only this program's memory: the song gets a block
  mov bx, (program_end - $$ + 100h + 15) / 16
  int 21h
  call take_song
  call check_timeline
  jnc .checked
  mov dx, not_timeline
  mov si, path
  call complain
  mov ax, 4C00h + EXIT_NOSONG
  int 21h
.checked:
  call enter_uart_mode
  jnc .uart
  mov dx, no_mpu
  call complain_port
  mov ax, 4C00h + EXIT_NOMPU
  int 21h
.uart:
  call install_timer
  call play
  call remove_timer
  mov byte [failed], 0
  mov al, 0FFh                ; out of UART mode; no acknowledgement is awaited
  call mpu_command
  cmp byte [stopped_taking], 0
  je .played
  mov dx, stopped_data
  call complain_port
  mov ax, 4C00h + EXIT_NOMPU
  int 21h
.played:
  cmp byte [stopped], 0
  je .report
  mov dx, stopped_text
  call print
  mov ax, 4C00h
  int 21h
.report:
  mov dx, played
  call print
  mov si, path
  call print_z
  mov dx, in_uart
  call print
  mov ax, [port]
  call print_hex3
  mov dx, port_end
  call print
  mov ax, 4C00h
  int 21h

; The program's name, the "$" string at DX, the port and a line end.
complain_port:
  xor si, si
  push dx
  mov dx, PROGRAM
  call print
  pop dx
  call print
  mov ax, [port]
  call print_hex3
  mov dx, port_end
  call print
  ret

; CF unless the song is a timeline whose events all lie within the file.
check_timeline:
  mov es, [song_seg]
  cmp word [song_size], 4
  jb .bad
  cmp dword [es:0], 'MTL1'
  jne .bad
  mov si, 4
.event:
  mov ax, [song_size]
  sub ax, si
  cmp ax, 6
  jb .bad
  sub ax, 6
  mov cx, [es:si + 4]
  cmp cx, ax
  ja .bad
  add si, 6
  add si, cx
  test cx, cx
  jnz .event
  clc
  ret
.bad:
  stc
  ret

; Reset, then UART mode. CF when the MPU-401 does not acknowledge UART mode.
enter_uart_mode:
  call drain_input
  mov al, 0FFh
  call mpu_command
  jc .no
  call wait_ack               ; none: it may have been in UART mode already
  mov al, 3Fh
  call mpu_command
  jc .no
  call wait_ack
  ret
.no:
  stc
  ret

; Reads what the MPU-401 has waiting.
drain_input:
  mov cx, POLLS
  mov dx, [port]
.poll:
  inc dx
  in al, dx
  dec dx
  test al, STATUS_EMPTY
  jnz .done
  in al, dx
  loop .poll
.done:
  ret

; Waits for an acknowledgement, dropping other bytes. CF when none comes.
wait_ack:
  mov cx, POLLS
  mov dx, [port]
.poll:
  inc dx
  in al, dx
  dec dx
  test al, STATUS_EMPTY
  jnz .next
  in al, dx
  cmp al, 0FEh
  je .acked
.next:
  loop .poll
  stc
  ret
.acked:
  clc
  ret

install_timer:
  push es
  mov ax, 3508h
  int 21h
  mov [old08], bx
  mov [old08 + 2], es
  pop es
  mov ax, 2508h
  mov dx, timer_handler
  int 21h
  cli
  mov dword [elapsed], 0
  mov word [to_bios], 0
  mov al, 36h                 ; channel 0, both bytes, rate generator
  out 43h, al
  mov al, RELOAD & 0FFh
  out 40h, al
  mov al, RELOAD >> 8
  out 40h, al
  sti
  ret

remove_timer:
  cli
  mov al, 36h
  out 43h, al
  xor al, al                  ; 65536: the BIOS's rate
  out 40h, al
  out 40h, al
  push ds
  lds dx, [old08]
  mov ax, 2508h
  int 21h
  pop ds
  sti
  ret

; INT 08h while playing.
timer_handler:
  add dword [cs:elapsed], RELOAD
  add word [cs:to_bios], RELOAD
  jc .bios                    ; 65536 clocks: the BIOS's own tick, which ends the interrupt
  push ax
  mov al, 20h
  out 20h, al
  pop ax
  iret
.bios:
  jmp far [cs:old08]

; Plays the timeline; stopped is set by Esc, stopped_taking when the MPU-401 takes no more.
play:
  mov es, [song_seg]
  mov si, 4
  mov byte [running], 0
.event:
  mov cx, [es:si + 4]
  jcxz .end
  mov eax, [es:si]
  add si, 6
.wait:
  push eax
  call idle_pass
  pop eax
  jc .end
  cli
  cmp [elapsed], eax
  jae .due
  sti
  hlt
  jmp .wait
.due:
  sti
  mov al, [es:si]
  cmp al, 80h
  jb .bytes                   ; data bytes as they stand
  cmp al, 0F0h
  jae .not_channel
  cmp al, [running]
  mov [running], al
  jne .bytes
  inc si                      ; running status: the status byte is left out
  dec cx
  jcxz .event
  jmp .bytes
.not_channel:
  mov byte [running], 0
.bytes:
  mov al, [es:si]
  call mpu_data
  jc .failed
  inc si
  loop .bytes
  jmp .event
.failed:
  mov byte [stopped_taking], 1
.end:
  ret

; Between events: MIDI input is read and dropped; Esc sets stopped (CF).
idle_pass:
  mov dx, [port]
  inc dx
  in al, dx
  dec dx
  test al, STATUS_EMPTY
  jnz .keys
  in al, dx
.keys:
  mov ah, 01h
  int 16h
  jz .none
  xor ah, ah
  int 16h
  cmp al, 1Bh
  jne .none
  mov byte [stopped], 1
  stc
  ret
.none:
  clc
  ret

%include "mpu401.inc"

PROGRAM:      db "MPUUART: $"
usage:        db "usage: MPUUART [/P:port] file", 13, 10, "$"
cannot_read:  db "cannot read $"
not_timeline: db "not a MIDI timeline: $"
no_mpu:       db "no MPU-401 answers at port $"
stopped_data: db "the MPU-401 stopped taking data at port $"
stopped_text: db "Stopped.", 13, 10, "$"
played:       db "Played $"
in_uart:      db " in UART mode, port $"
port_end:     db "h.", 13, 10, "$"

port:         dw 330h
irq:          db 5
failed:       db 0
stopped:      db 0
stopped_taking: db 0
running:      db 0
elapsed:      dd 0
to_bios:      dw 0
old08:        dd 0
song_seg:     dw 0
song_size:    dw 0
              align 2, db 0
image_end:

absolute image_end
path:         resb PATH_MAX
              resb 512
stack_top:
program_end:
