; MPUINTEL.EXE [/P:port] [/I:irq] file: plays MPU-401 play tracks in intelligent mode, the
; MPU-401 doing the timing and asking for each track's next event by an interrupt, which its
; own handler answers. It needs the interrupts: an MPU-401 that gives none is an error.
;
; 1. The interrupt vector of the line is hooked and the line unmasked. Reset (FFh), which must
;    be acknowledged; the version (ACh) and revision (ADh) queries, whose answers may come
;    before or after their acknowledgements.
; 2. Set-up, each command acknowledged: the timebase (C2h-C8h), the tempo (E0h and its beats
;    per minute), the track mask (ECh), the conductor on or off (8Fh, 8Eh), clear play
;    counters (B8h), start play (08h). Then it halts until all end (FCh) comes.
; 3. The handler reads everything the MPU-401 has and answers each request at once:
;    F0h+n with track n's next event, its timing byte (MPU clocks since the track's event
;    before) and message; a wait of 240 clocks or more as timing overflows (F8h), 240 each;
;    at the track's end the timing byte and data end (FCh). F9h the same from the conductor's
;    stream (E0h and a tempo). A System Exclusive message stands in the track as a
;    no-operation mark (F8h) at its time; once the MPU-401 asks for the track's event after
;    it, the answer goes out and then the message, through "want to send system message"
;    (DFh). Then it ends the interrupt at the controllers.
; 4. Stop play (04h), a reset, the vector and the mask put back.
;
; The song ("MPT1"): the mark; the timebase command, the tempo at the start, the number of
; tracks (0 to 8) and the conductor command (8Eh or 8Fh), a byte each; a word per track and one
; for the conductor, the offset of its stream in the file. A stream is events, each a dword of
; clocks since the stream's event before, a byte kind (0 end, 1 message, 2 System Exclusive),
; a word count and that many bytes; the end event closes it.
;
; Exit codes: 0 played (or stopped with Esc), 1 command line, 2 file unreadable, 3 not a
; song, 4 no MPU-401, no intelligent mode, no interrupts, or it stopped answering.
bits 16
cpu 386

PATH_MAX    equ 80
MAX_TRACKS  equ 8
CONDUCTOR   equ 8             ; the conductor's stream, after the tracks'
MAX_TIMING  equ 0EFh
OVERFLOW    equ 240
SILENCE     equ 73            ; BIOS ticks (about 4 s) without a byte from the MPU-401

KIND_END    equ 0
KIND_MIDI   equ 1
KIND_SYSEX  equ 2
EVENT_HEAD  equ 7             ; dword clocks, byte kind, word count

; A stream's place: the event it is at, the clocks of that event still to give, a System
; Exclusive event to send after the next answer (0 for none), and whether it has ended.
CUR_AT      equ 0
CUR_LEFT    equ 2
CUR_SYSEX   equ 6
CUR_ENDED   equ 8
CUR_SIZE    equ 10

section head start=0
  db "MZ"
  dw file_size % 512
  dw (file_size + 511) / 512
  dw 0                        ; no relocations
  dw 2                        ; header paragraphs
  dw (bss_size + 15) / 16     ; beyond the image: its data and stack
  dw (bss_size + 15) / 16     ; and no more, so that the song gets a block
  dw 0                        ; SS: the image's segment
  dw stack_top
  dw 0
  dw start
  dw 0                        ; CS
  dw 1Ch
  dw 0
  align 32, db 0

section image follows=head vstart=0
image_begin:

start:
  mov ax, cs
  mov ds, ax
  push es                     ; the PSP, for the command line
  mov es, ax
  mov di, image_end           ; the data beyond the image starts as zeros
  mov cx, zeroed_end - image_end
  xor al, al
  cld
  rep stosb
  pop es
  call take_song
  call check_song
  jnc .checked
  mov dx, not_song
  mov si, path
  call complain
  mov ax, 4C00h + EXIT_NOSONG
  int 21h
.checked:
  call hook_irq
  call reset_mpu
  jnc .reset
  mov dx, no_mpu
  jmp fail
.reset:
  mov al, 0ACh
  call query
  jc .no_intelligent
  mov [version], al
  mov al, 0ADh
  call query
  jc .no_intelligent
  mov [revision], al
  cmp byte [irq_seen], 0
  jne .interrupts
  mov dx, no_interrupts
  jmp fail
.no_intelligent:
  mov dx, no_intelligent
  jmp fail
.interrupts:
  call set_up
  jnc .playing
  mov dx, refused
  jmp fail
.playing:
  call play
  mov byte [answering], 0
  mov al, [failed]
  mov [play_failed], al
  mov byte [failed], 0
  mov al, 04h                 ; stop play
  call command
  call reset_mpu
  call unhook_irq
  cmp byte [play_failed], 0
  je .played
  mov dx, stopped_answering
  jmp fail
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
  mov dx, in_intelligent
  call print
  mov al, [version]
  shr al, 4
  call print_dec
  mov dl, '.'
  mov ah, 02h
  int 21h
  mov al, [version]
  and al, 0Fh
  call print_dec
  mov dx, revision_text
  call print
  mov al, [revision]
  call print_dec
  mov dx, port_text
  call print
  mov ax, [port]
  call print_hex3
  mov dx, irq_text
  call print
  mov al, [irq]
  call print_dec
  mov dx, dot_end
  call print
  mov ax, 4C00h
  int 21h

; Ends the program with the message at DX about the MPU-401 at its port (exit code 4).
fail:
  push dx
  call unhook_irq
  mov dx, PROGRAM
  call print
  pop dx
  call print
  mov ax, [port]
  call print_hex3
  mov dx, port_end
  call print
  mov ax, 4C00h + EXIT_NOMPU
  int 21h

; CF unless the song has its mark, at most eight tracks, and every stream lies within the file
; and ends with its end event.
check_song:
  mov es, [song_seg]
  cmp word [song_size], 8
  jb .bad
  cmp dword [es:0], 'MPT1'
  jne .bad
  movzx cx, byte [es:6]
  cmp cx, MAX_TRACKS
  ja .bad
  mov [tracks], cl
  inc cx                      ; and the conductor
  mov ax, cx
  shl ax, 1
  add ax, 8
  cmp ax, [song_size]
  ja .bad
  mov bx, 8
.stream:
  mov si, [es:bx]
.event:
  mov ax, [song_size]
  cmp si, ax
  ja .bad
  sub ax, si
  cmp ax, EVENT_HEAD
  jb .bad
  sub ax, EVENT_HEAD
  mov dx, [es:si + 5]
  cmp dx, ax
  ja .bad
  mov al, [es:si + 4]
  add si, EVENT_HEAD
  add si, dx
  cmp al, KIND_SYSEX
  ja .bad
  cmp al, KIND_END
  jne .event
  add bx, 2
  loop .stream
  clc
  ret
.bad:
  stc
  ret

; Every stream at its first event; the tracks beyond the song's have ended.
start_streams:
  mov es, [song_seg]
  xor bx, bx
  mov di, cursors
.stream:
  mov word [di + CUR_SYSEX], 0
  mov byte [di + CUR_ENDED], 1
  mov ax, bx
  cmp bx, CONDUCTOR
  je .open
  cmp bl, [tracks]
  jae .next
  jmp .open_track
.open:
  movzx ax, byte [tracks]     ; the conductor's offset follows the tracks'
.open_track:
  mov si, ax
  shl si, 1
  mov si, [es:si + 8]
  mov [di + CUR_AT], si
  mov eax, [es:si]
  mov [di + CUR_LEFT], eax
  mov byte [di + CUR_ENDED], 0
.next:
  add di, CUR_SIZE
  inc bx
  cmp bx, CONDUCTOR
  jbe .stream
  ret

; --- the MPU-401's replies -------------------------------------------------------------

; Polls once: a byte the MPU-401 has is read and handled, with interrupts off so that the
; handler does not take it in between.
poll_once:
  cli
  mov dx, [port]
  inc dx
  in al, dx
  test al, STATUS_EMPTY
  jnz .none
  dec dx
  in al, dx
  call handle
.none:
  sti
  ret

; Waits until acks and data have reached want_acks and want_data, the handler or the polls
; taking the replies. CF after POLLS polls.
wait_replies:
  mov cx, POLLS
.check:
  mov ax, [acks]
  cmp ax, [want_acks]
  jb .poll
  mov ax, [data]
  cmp ax, [want_data]
  jae .done
.poll:
  call poll_once
  loop .check
  stc
  ret
.done:
  clc
  ret

; Reset, after reading what waits. CF when it is not acknowledged.
reset_mpu:
  mov cx, POLLS
.drain:
  mov dx, [port]
  inc dx
  in al, dx
  test al, STATUS_EMPTY
  jnz .drained
  call poll_once
  loop .drain
.drained:
  mov al, 0FFh
  ; fall through

; The command in AL and its acknowledgement. CF when either fails.
command:
  mov dx, [acks]
  inc dx
  mov [want_acks], dx
  mov dx, [data]
  mov [want_data], dx
  call mpu_command
  jc .no
  call wait_replies
.no:
  ret

; The query command in AL: its acknowledgement and the byte it answers, in AL. CF for none.
query:
  mov dx, [acks]
  inc dx
  mov [want_acks], dx
  mov dx, [data]
  inc dx
  mov [want_data], dx
  call mpu_command
  jc .no
  call wait_replies
  jc .no
  mov al, [last_data]
.no:
  ret

; The command in AL and its parameter byte, in AH.
command_with:
  push ax
  call command
  pop ax
  jc .no
  mov al, ah
  call mpu_data
.no:
  ret

set_up:
  mov es, [song_seg]
  mov al, [es:4]              ; the timebase
  call command
  jc .no
  mov al, 0E0h
  mov ah, [es:5]              ; the tempo
  call command_with
  jc .no
  mov cl, [tracks]
  mov ah, 1
  shl ah, cl
  dec ah                      ; a bit per track
  mov al, 0ECh
  call command_with
  jc .no
  mov al, [es:7]              ; the conductor on or off
  call command
  jc .no
  mov al, 0B8h                ; clear play counters
  call command
  jc .no
  call start_streams
  mov byte [answering], 1
  cmp byte [tracks], 0
  jne .start
  mov byte [all_end], 1       ; nothing to play
.start:
  mov al, 08h                 ; start play
  call command
.no:
  ret

; Halts until all end, silence of the MPU-401, a failed answer or Esc. Each pass also looks at
; the status port, taking a byte whose interrupt went astray.
play:
  call note_time
.wait:
  cmp byte [all_end], 0
  jne .over
  cmp byte [failed], 0
  jne .over
  call poll_once
  push es
  push 40h
  pop es
  mov eax, [es:6Ch]           ; the BIOS's tick count
  pop es
  sub eax, [last_byte]
  cmp eax, SILENCE
  ja .silent
  mov ah, 01h
  int 16h
  jz .halt
  xor ah, ah
  int 16h
  cmp al, 1Bh
  jne .halt
  mov byte [stopped], 1
  ret
.halt:
  cli
  cmp byte [all_end], 0
  jne .over_sti
  sti
  hlt
  jmp .wait
.over_sti:
  sti
.over:
  ret
.silent:
  mov byte [failed], 1
  ret

; The time of the MPU-401's last byte, in BIOS ticks.
note_time:
  push es
  push eax
  push 40h
  pop es
  mov eax, [es:6Ch]
  mov [last_byte], eax
  pop eax
  pop es
  ret

; What a byte from the MPU-401 means, in AL.
handle:
  pusha
  push es
  call note_time
  cmp al, 0FEh
  je .ack
  cmp al, 0F0h
  jb .data
  cmp al, 0F7h
  jbe .track
  cmp al, 0F9h
  je .conductor
  cmp al, 0FCh
  je .all_end
  cmp al, 0FDh                ; clock to host: not asked for
  je .done
.data:
  mov [last_data], al
  inc word [data]
  jmp .done
.ack:
  inc word [acks]
  jmp .done
.track:
  cmp byte [answering], 0
  je .done
  movzx bx, al
  sub bx, 0F0h
  call answer
  jmp .done
.conductor:
  cmp byte [answering], 0
  je .done
  mov bx, CONDUCTOR
  call answer
  jmp .done
.all_end:
  mov byte [all_end], 1
.done:
  pop es
  popa
  ret

; Answers the request of stream BX (0 to 7 a track, 8 the conductor).
answer:
  mov es, [song_seg]
  imul si, bx, CUR_SIZE
  add si, cursors
  mov di, [si + CUR_SYSEX]    ; a System Exclusive message due after this answer
  mov word [si + CUR_SYSEX], 0
  cmp byte [si + CUR_ENDED], 0
  jne .overflow               ; a track that is not playing: keep it waiting
  mov eax, [si + CUR_LEFT]
  cmp eax, MAX_TIMING
  jbe .event
  sub dword [si + CUR_LEFT], OVERFLOW
.overflow:
  mov al, 0F8h
  call mpu_data
  jmp .message
.event:
  call mpu_data               ; the timing byte
  mov bx, [si + CUR_AT]
  mov al, [es:bx + 4]
  cmp al, KIND_END
  je .end
  cmp al, KIND_SYSEX
  je .mark
  mov cx, [es:bx + 5]
  jcxz .next_event
  lea dx, [bx + EVENT_HEAD]
  push si
  mov si, dx
.byte:
  mov al, [es:si]
  call mpu_data
  inc si
  loop .byte
  pop si
  jmp .next_event
.mark:
  mov al, 0F8h                ; no operation, at the message's time
  call mpu_data
  mov [si + CUR_SYSEX], bx
.next_event:
  add bx, [es:bx + 5]
  add bx, EVENT_HEAD
  mov [si + CUR_AT], bx
  mov eax, [es:bx]
  mov [si + CUR_LEFT], eax
  jmp .message
.end:
  mov al, 0FCh                ; data end
  call mpu_data
  mov byte [si + CUR_ENDED], 1
.message:
  test di, di
  jz .done
  mov al, 0DFh                ; want to send system message: its bytes follow at once
  call mpu_command
  mov cx, [es:di + 5]
  jcxz .done
  add di, EVENT_HEAD
.sysex:
  mov al, [es:di]
  call mpu_data
  inc di
  loop .sysex
.done:
  ret

; --- the interrupt ---------------------------------------------------------------------

; The vector and the mask bit of the line.
irq_vector:
  mov al, [irq]
  cmp al, 8
  jae .slave
  add al, 08h
  ret
.slave:
  add al, 70h - 8
  ret

hook_irq:
  call irq_vector
  mov ah, 35h
  push es
  int 21h
  mov [old_vector], bx
  mov [old_vector + 2], es
  pop es
  call irq_vector
  mov ah, 25h
  mov dx, irq_handler
  int 21h
  mov byte [hooked], 1
  call mask_port
  mov cl, [irq]
  and cl, 7
  mov ah, 1
  shl ah, cl
  cli
  in al, dx
  mov [was_masked], al
  and [was_masked], ah
  not ah
  and al, ah
  out dx, al
  sti
  ret

unhook_irq:
  cmp byte [hooked], 0
  je .done
  mov byte [hooked], 0
  call mask_port
  cli
  in al, dx
  or al, [was_masked]
  out dx, al
  call irq_vector
  push ds
  lds dx, [old_vector]
  mov ah, 25h
  int 21h
  pop ds
  sti
.done:
  ret

; DX: the mask port of the line's controller.
mask_port:
  mov dx, 21h
  cmp byte [irq], 8
  jb .done
  mov dx, 0A1h
.done:
  ret

irq_handler:
  pusha
  push ds
  push es
  mov ax, cs
  mov ds, ax
  mov byte [irq_seen], 1
  mov cx, 64
.read:
  mov dx, [port]
  inc dx
  in al, dx
  test al, STATUS_EMPTY
  jnz .ended
  dec dx
  in al, dx
  call handle
  loop .read
.ended:
  mov al, 20h
  cmp byte [irq], 8
  jb .master
  out 0A0h, al
.master:
  out 20h, al
  pop es
  pop ds
  popa
  iret

%include "mpu401.inc"

PROGRAM:           db "MPUINTEL: $"
usage:             db "usage: MPUINTEL [/P:port] [/I:irq] file", 13, 10, "$"
cannot_read:       db "cannot read $"
not_song:          db "not an MPU-401 song: $"
no_mpu:            db "no MPU-401 answers at port $"
no_intelligent:    db "no intelligent mode at port $"
no_interrupts:     db "no interrupt came from the MPU-401 at port $"
refused:           db "the set-up was refused at port $"
stopped_answering: db "the MPU-401 stopped answering at port $"
stopped_text:      db "Stopped.", 13, 10, "$"
played:            db "Played $"
in_intelligent:    db " in intelligent mode (MPU-401 version $"
revision_text:     db ", revision $"
port_text:         db "), port $"
irq_text:          db "h, interrupts on IRQ $"
port_end:          db "h"
dot_end:           db ".", 13, 10, "$"

port:        dw 330h
irq:         db 5
             align 4, db 0
image_end:

absolute image_end
failed:      resb 1
stopped:     resb 1
answering:   resb 1
all_end:     resb 1
irq_seen:    resb 1
hooked:      resb 1
was_masked:  resb 1
tracks:      resb 1
version:     resb 1
revision:    resb 1
last_data:   resb 1
play_failed: resb 1
acks:        resw 1
data:        resw 1
want_acks:   resw 1
want_data:   resw 1
last_byte:   resd 1
old_vector:  resd 1
song_seg:    resw 1
song_size:   resw 1
cursors:     resb CUR_SIZE * (CONDUCTOR + 1)
path:        resb PATH_MAX
zeroed_end:
             resb 768
stack_top:
bss_end:

image_size equ image_end - image_begin
bss_size equ bss_end - image_end
file_size equ 32 + image_size
