; CHARORDE.COM: prints the characters of its one argument in ascending
; order of their byte values, repeats included, followed by a line end.
; Without exactly one argument it prints its usage text and ends with
; status 2.
;
; It sorts the argument where the command tail was split into it, in the
; program segment prefix, and writes it and its line end in one write.
;
; Assemble: nasm -f bin -o CHARORDE.COM charorder.asm

        cpu 8086
        org 100h
%include "dos.inc"

STATUS_USAGE    equ 2

; The deepest the program's stack goes (see STACK_MARGIN in dos.inc).
STACK_DEPTH     equ 12

main:
        call split_command_tail
        cmp bx, 1
        jne .usage
        mov si, ARGUMENTS
        call sort_bytes
        mov di, ARGUMENTS
        add di, cx
        mov word [di], CR_LF
        add cx, 2
        mov dx, ARGUMENTS
        call write_output
        call finish_output
        mov al, STATUS_OK
        jnc .end
        mov al, STATUS_CANNOT_WRITE
.end:
        jmp exit_with
.usage:
        mov dx, usage_text
        mov cx, USAGE_LENGTH
        call write_output
        call finish_output
        mov al, STATUS_USAGE
        jmp exit_with

; Sorts CX bytes at SI in place into ascending order, by insertion: each
; byte in turn goes down past the greater ones before it. Arguments are
; short (126 bytes at most), and equal bytes can't be told apart. The
; bytes compare as unsigned values, from 0 to 255, so that every byte from
; 128 on comes after all of ASCII.
; changes: AX, BX, DX
sort_bytes:
        mov dx, 1                       ; the bytes before DX are in order
.next:
        cmp dx, cx
        jae .sorted
        mov bx, si
        add bx, dx
        mov al, [bx]                    ; the byte to place
.down:
        cmp al, [bx-1]                  ; unsigned: CF where AL is the smaller
        jae .placed
        mov ah, [bx-1]
        mov [bx], ah
        dec bx
        cmp bx, si
        ja .down
.placed:
        mov [bx], al
        inc dx
        jmp .next
.sorted:
        ret

usage_text      db CR, LF, "form: charorder STRING", CR, LF
USAGE_LENGTH    equ $ - usage_text

image_end:

        absolute image_end
        alignb 2
stack_bottom    resb STACK_DEPTH + STACK_MARGIN ; the stack, up to stack_top
stack_top:

MEMORY_PARAGRAPHS equ (stack_top - image_start + 100h + 15) / 16
