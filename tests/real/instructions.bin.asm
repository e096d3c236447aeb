; Code for the instruction test (tests/platform/cpu/instructions_test.cpp): one case per
; instruction or short sequence. Native code calls a case with the row's registers and flags;
; the case moves to the row's stack (case_ss:case_esp, which the test sets), runs its
; instructions, notes SS:ESP as they leave them (out_ss, out_esp) and goes back to its caller's
; stack to RETF. Neither move changes a flag or any other register.
; The word at offset 0 points to the directory: for each case and each variable the test uses,
; its offset as a word and its name, zero-terminated; a zero offset ends it.
bits 16
cpu 386
org 0

%assign nexports 0
%macro export 1
  %assign nexports nexports+1
  %xdefine export_%[nexports] %1
%endmacro

%macro case 1
export %1
%1:
  mov [cs:saved_ss], ss
  mov [cs:saved_esp], esp
  mov ss, [cs:case_ss]
  mov esp, [cs:case_esp]
%endmacro

%macro endcase 0
  mov [cs:out_ss], ss
  mov [cs:out_esp], esp
  mov ss, [cs:saved_ss]
  mov esp, [cs:saved_esp]
  retf
%endmacro

; A case of one instruction: one NAME, INSTRUCTION.
%macro one 2+
case %1
  %2
endcase
%endmacro

  dw directory

export case_ss
export case_esp
export out_ss
export out_esp
case_ss:   dw 0
case_esp:  dd 0
out_ss:    dw 0
out_esp:   dd 0
saved_ss:  dw 0
saved_esp: dd 0
resume:    dw 0        ; where fault_handler goes on

; --- addition and subtraction ----------------------------------------------------------------
one add_al_bl, add al, bl
one add_ax_bx, add ax, bx
one add_eax_ebx, add eax, ebx
one add_ax_imm8, add ax, byte -1        ; 83 /0: the immediate sign-extended
one add_mem16_imm, add word [bx], 1234h
one adc_al_bl, adc al, bl
one adc_ax_bx, adc ax, bx
one adc_eax_ebx, adc eax, ebx
one sub_al_bl, sub al, bl
one sub_ax_bx, sub ax, bx
one sub_eax_ebx, sub eax, ebx
one sub_mem8_al, sub [bx+si+4], al
one sbb_al_bl, sbb al, bl
one sbb_ax_bx, sbb ax, bx
one sbb_eax_ebx, sbb eax, ebx
one cmp_al_bl, cmp al, bl
one cmp_ax_bx, cmp ax, bx
one cmp_eax_imm, cmp eax, 80000000h
one neg_al, neg al
one neg_ax, neg ax
one neg_eax, neg eax
one inc_al, inc al
one inc_ax, inc ax
one inc_eax, inc eax
one dec_al, dec al
one dec_ax, dec ax
one dec_eax, dec eax
one inc_mem8, inc byte [bx]

; --- logic -----------------------------------------------------------------------------------
one and_al_bl, and al, bl
one and_eax_ebx, and eax, ebx
one or_ax_bx, or ax, bx
one or_eax_imm, or eax, 80000000h
one xor_al_bl, xor al, bl
one xor_eax_eax, xor eax, eax
one test_al_bl, test al, bl
one test_ax_imm, test ax, 8000h
one not_al, not al
one not_eax, not eax
one not_mem16, not word [bx]

; --- shifts and rotates ----------------------------------------------------------------------
one shl_al_1, shl al, 1
one shr_al_1, shr al, 1
one sar_al_1, sar al, 1
one rol_al_1, rol al, 1
one ror_al_1, ror al, 1
one rcl_al_1, rcl al, 1
one rcr_al_1, rcr al, 1
one shl_ax_1, shl ax, 1
one sar_eax_1, sar eax, 1
one shl_al_cl, shl al, cl
one shr_al_cl, shr al, cl
one sar_al_cl, sar al, cl
one rol_al_cl, rol al, cl
one ror_al_cl, ror al, cl
one rcl_al_cl, rcl al, cl
one rcr_al_cl, rcr al, cl
one shl_ax_cl, shl ax, cl
one shr_ax_cl, shr ax, cl
one sar_ax_cl, sar ax, cl
one rol_ax_cl, rol ax, cl
one ror_ax_cl, ror ax, cl
one rcl_ax_cl, rcl ax, cl
one rcr_ax_cl, rcr ax, cl
one shl_eax_cl, shl eax, cl
one shr_eax_cl, shr eax, cl
one sar_eax_cl, sar eax, cl
one rol_eax_cl, rol eax, cl
one ror_eax_cl, ror eax, cl
one rcl_eax_cl, rcl eax, cl
one rcr_eax_cl, rcr eax, cl
one shl_ax_4, shl ax, 4                 ; C1 /4 ib
one shr_mem16_cl, shr word [bx], cl

; --- multiplication and division -------------------------------------------------------------
one mul_bl, mul bl
one mul_bx, mul bx
one mul_ebx, mul ebx
one imul_bl, imul bl
one imul_bx, imul bx
one imul_ebx, imul ebx
one imul_cx_bx, imul cx, bx
one imul_ecx_ebx, imul ecx, ebx
one imul_cx_bx_imm8, imul cx, bx, -2    ; 6B
one imul_ax_ax_imm16, imul ax, ax, 1000 ; 69
one imul_ecx_mem_imm, imul ecx, dword [bx], 10
one div_bl, div bl
one div_bx, div bx
one div_ebx, div ebx
one div_mem8, div byte [bx]
one idiv_bl, idiv bl
one idiv_bx, idiv bx
one idiv_ebx, idiv ebx

; An instruction that raises an exception (INT 0 for a division, 4 for INTO, 5 for BOUND):
; fault_handler notes in DI where the CPU said it happened and goes on after the instruction;
; DI comes back as that place less the instruction's offset (0 for a fault, its length for a
; trap).
%macro faulting 2+
case %1
  mov word [cs:resume], %%after
%%at:
  %2
%%after:
  lea di, [di - %%at]
endcase
%endmacro
faulting div_bl_fault, div bl
faulting div_bx_fault, div bx
faulting idiv_bl_fault, idiv bl
faulting idiv_ebx_fault, idiv ebx
faulting aam_0_fault, aam 0
faulting into_trap, into
faulting bound_fault, bound ax, [bx]
one into_, into
one bound_, bound ax, [bx]

export fault_handler
fault_handler:
  push bp
  mov bp, sp
  mov di, [bp+2]
  push word [cs:resume]
  pop word [bp+2]
  pop bp
  iret

; --- decimal arithmetic ----------------------------------------------------------------------
one daa_, daa
one das_, das
one aaa_, aaa
one aas_, aas
one aam_, aam
one aam_16, aam 16
one aad_, aad
one aad_16, aad 16

; --- strings ---------------------------------------------------------------------------------
one movsb_, movsb
one rep_movsb, rep movsb
one rep_movsw, rep movsw
one rep_movsd, rep movsd
one a32_rep_movsb, a32 rep movsb
one fs_rep_movsb, rep fs movsb
one cmpsb_, cmpsb
one repe_cmpsb, repe cmpsb
one repne_cmpsb, repne cmpsb
one repe_cmpsw, repe cmpsw
one scasw_, scasw
one repne_scasb, repne scasb
one repe_scasb, repe scasb
one lodsb_, lodsb
one lodsw_, lodsw
one lodsd_, lodsd
one stosb_, stosb
one rep_stosw, rep stosw
one rep_stosd, rep stosd

; --- moves, exchanges and addresses ----------------------------------------------------------
one xchg_ax_bx, xchg ax, bx
one xchg_al_ah, xchg al, ah
one xchg_eax_edx, xchg eax, edx
one xchg_mem_cx, xchg [bx], cx
one xlat_, xlatb
one es_xlat, es xlatb
one lea_bx_si, lea ax, [bx+si+10h]
one lea_scaled, lea eax, [ebx+ecx*4+12345678h]
one lea_ax_of32, lea ax, [ebx+ecx*2]
one lea_eax_of16, lea eax, [bx+di-1]
one lds_si, lds si, [bx]
one les_di, les di, [bx]
one lfs_bx, lfs bx, [si]
one lgs_eax, lgs eax, [si]
one lss_sp, lss sp, [si]
one mov_wrap16, mov al, [bx+si+2]
one mov_scaled, mov edx, [eax+ecx*4+8]
one mov_disp32, mov ax, [ebx+1000h]
one mov_bp_si, mov ax, [bp+si]
one mov_esp_based, mov ax, [esp+2]
one mov_fs_read, mov ax, [fs:bx]
one mov_gs_write, mov [gs:di], eax
one cbw_, cbw
one cwd_, cwd
one cwde_, cwde
one cdq_, cdq
one movzx_eax_bl, movzx eax, bl
one movzx_eax_bx, movzx eax, bx
one movzx_cx_mem8, movzx cx, byte [bx]
one movsx_eax_bl, movsx eax, bl
one movsx_ax_bl, movsx ax, bl
one movsx_ecx_mem16, movsx ecx, word [bx]

; --- the stack -------------------------------------------------------------------------------
case push_segments
  push ds
  push es
  push cs
  push fs
  push gs
  push ss
endcase
case pop_segments
  pop ds
  pop es
  pop fs
  pop gs
endcase
one push_sp, push sp
one push_imm16, push word 1234h
one push_imm8, push byte -2             ; 6A: sign-extended to the word
one push_imm32, push dword 89ABCDEFh
case push_eax_pop_words
  push eax
  pop bx
  pop cx
endcase
one pusha_, pusha
one popa_, popa
one pushad_, pushad
one popad_, popad
one pushf_, pushf
case popf_pushf
  popf
  pushf
endcase
case popfd_pushfd
  popfd
  pushfd
endcase
one enter_8_0, enter 8, 0
one enter_4_2, enter 4, 2
one leave_, leave
case enter_leave
  enter 6, 0
  mov [bp-2], ax
  leave
endcase

; --- control transfers -----------------------------------------------------------------------
; CX times round, counting in EDX with an instruction that changes no flag.
case loop_count
.again:
  lea edx, [edx+1]
  loop .again
endcase
case loop_ecx
.again:
  lea edx, [edx+1]
  loop .again, ecx
endcase
; Compares bytes from DS:SI with AL while they are equal (LOOPE) or differ (LOOPNE).
case loope_scan
.again:
  cmp [si], al
  lea si, [si+1]
  loope .again
endcase
case loopne_scan
.again:
  cmp [si], al
  lea si, [si+1]
  loopne .again
endcase
case jcxz_
  jcxz .zero
  mov al, 1
  jmp .end
.zero:
  mov al, 2
.end:
endcase
case jecxz_
  jecxz .zero
  mov al, 1
  jmp .end
.zero:
  mov al, 2
.end:
endcase

; Each of the 16 conditions in the near form (0F 8x, a 16-bit displacement) over more than a
; short jump reaches: the taken ones set their bit of SI, O first.
%macro near_jump 2
  j%1 near %%taken
  jmp near %%next
  times 140 db 0CCh
%%taken:
  lea si, [si + (1 << %2)]
%%next:
%endmacro
case jcc_near
  near_jump o, 0
  near_jump no, 1
  near_jump b, 2
  near_jump ae, 3
  near_jump e, 4
  near_jump ne, 5
  near_jump be, 6
  near_jump a, 7
  near_jump s, 8
  near_jump ns, 9
  near_jump p, 10
  near_jump np, 11
  near_jump l, 12
  near_jump ge, 13
  near_jump le, 14
  near_jump g, 15
endcase
; A near jump backwards over more than a short jump reaches.
case jcc_near_back
  jmp near .test
.taken:
  mov al, 1
  jmp near .end
  times 200 db 0CCh
.test:
  jz near .taken
  mov al, 2
.end:
endcase
; The 16 SETcc into DS:DI, O first.
case setcc_all
  seto [di]
  setno [di+1]
  setb [di+2]
  setae [di+3]
  sete [di+4]
  setne [di+5]
  setbe [di+6]
  seta [di+7]
  sets [di+8]
  setns [di+9]
  setp [di+10]
  setnp [di+11]
  setl [di+12]
  setge [di+13]
  setle [di+14]
  setg [di+15]
endcase
one setc_al, setc al

; --- bits ------------------------------------------------------------------------------------
one bt_ax_imm, bt ax, 3
one bt_eax_imm, bt eax, 31
one bt_ax_cx, bt ax, cx
one bt_eax_ecx, bt eax, ecx
one bts_ax_cx, bts ax, cx
one btr_eax_imm, btr eax, 4
one btc_ax_imm, btc ax, 15
one bt_mem_ax, bt [bx], ax
one bts_mem_eax, bts [bx], eax
one btr_mem_ax, btr [bx], ax
one bts_mem16_imm, bts word [bx], 17
one bsf_ax_bx, bsf ax, bx
one bsf_eax_ebx, bsf eax, ebx
one bsr_ax_bx, bsr ax, bx
one bsr_eax_ebx, bsr eax, ebx
one shld_ax_bx_4, shld ax, bx, 4
one shld_eax_ebx_cl, shld eax, ebx, cl
one shrd_ax_bx_cl, shrd ax, bx, cl
one shrd_eax_ebx_8, shrd eax, ebx, 8

; --- the x87 (operands at DS:BX) -------------------------------------------------------------
case fpu_init
  fninit
  fnstsw ax
  fnstcw [bx]
endcase
case fpu_top
  fninit
  fld1
  fnstsw ax
  fninit
endcase
; [BX] + [BX+2] -> [BX+4], integer words.
case fpu_add_int
  fninit
  fild word [bx]
  fild word [bx+2]
  faddp
  fistp word [bx+4]
  fnstsw ax
endcase
; [BX] * [BX+4] -> [BX+8], integer double words.
case fpu_mul_int
  fninit
  fild dword [bx]
  fimul dword [bx+4]
  fistp dword [bx+8]
endcase
; [BX] / [BX+2] -> [BX+4], rounded as the control word says.
case fpu_div_round
  fninit
  fild word [bx]
  fidiv word [bx+2]
  fistp word [bx+4]
endcase
; [BX] / [BX+8] -> [BX+16], doubles.
case fpu_div
  fninit
  fld qword [bx]
  fdiv qword [bx+8]
  fstp qword [bx+16]
  fnstsw ax
endcase
; [BX] * [BX+4] -> [BX+8], singles.
case fpu_mul_single
  fninit
  fld dword [bx]
  fmul dword [bx+4]
  fstp dword [bx+8]
endcase
; [BX] compared with [BX+8] (doubles), the status word in AX.
case fpu_compare
  fninit
  fld qword [bx]
  fcomp qword [bx+8]
  fnstsw ax
endcase
; 1 / 0 with the exception masked -> [BX], the status word in AX.
case fpu_divide_by_zero
  fninit
  fld1
  fldz
  fdivp st1, st0
  fstp qword [bx]
  fnstsw ax
endcase
case fpu_pi
  fninit
  fldpi
  fstp qword [bx]
endcase

directory:
%assign i 1
%rep nexports
  dw export_%[i]
  %defstr name export_%[i]
  db name, 0
  %assign i i+1
%endrep
  dw 0
