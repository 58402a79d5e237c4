; WORDLINT.COM: checks a word list, one word a line in the lower-case
; letters a to z alone, and prints every line that breaks the rule:
;
;       WORDLINT [FILE]
;
; It checks FILE, or WORD.LST without an argument (further arguments are
; ignored), as DOS text: every carriage return is dropped before the limit
; of a piece is counted, and the first Ctrl-Z ends the text. A line is read
; in pieces of at most 59 characters, its line feed included, each tested
; and reported on its own. The report, on standard output in DOS text, is a
; heading that names the file, then every bad piece as read, each followed
; by a line end; a piece that ends in its line feed is so followed by an
; empty line.
;
; Statuses: 0 when the file was checked; 1 when the output could not be
; written, with "Cannot write output!" on standard error; 3 when the file
; can't be opened; 4 when a read of it failed; 255 when closing it failed;
; 8 when DOS gave too little memory.
;
; Assemble: nasm -f bin -o WORDLINT.COM wordlint.asm
;
; How it goes. The file is read into a text buffer, as much at a time as
; the buffer holds; the bytes of a piece that a read cut off are kept at
; its start for the next. The scan takes the text two bytes at a time: each
; byte's class, looked up in a table of 256, is a page of the image for
; the first byte of the pair and an offset in that page for the second, so
; that the two make the address of the code for that pair of classes, which
; the scan jumps to. A pair of word bytes jumps back to the scan itself, so
; a word costs five instructions every two bytes; the rest of the code is
; for what ends a word. The tables of the second bytes lie 256 bytes above
; those of the first, and the scan reads them through ES, which points 16
; paragraphs above DS: so the report, which the scan writes through ES:DI,
; is addressed 256 bytes lower there than through DS.
;
; The scan is in one of two modes. Good: no byte of the piece begun is bad;
; the pieces go by unseen, and BP is where the cuts' grid begins, at the
; start of the line or after the last piece reported: the pieces begin at
; BP, BP + 59, and so on. Bad: the piece is known bad, and the scan copies
; it pair by pair into the report until its line feed, the first Ctrl-Z or
; its cut, where a Ctrl-Z stands in for the byte there (kept in DL) while
; the piece is open; BP + 59 is that cut.

        cpu 8086
        org 100h
%include "dos.inc"

PIECE_LIMIT     equ 59          ; the most characters of a piece
WORD_FIRST      equ 'a'         ; a word is written in this range alone
WORD_LAST       equ 'z'

STATUS_CANNOT_OPEN  equ 3
STATUS_CANNOT_READ  equ 4
STATUS_CANNOT_CLOSE equ 255

ACCESS_READ     equ 00h         ; DOS_OPEN's AL
SEEK_FROM_START equ 00h         ; DOS_SEEK's AL
SEEK_FROM_END   equ 02h
DEVICE_INFO     equ 00h         ; DOS_IOCTL's AL
IS_DEVICE       equ 80h         ; in the device information
IS_NULL_DEVICE  equ 04h

; The buffers. In the least memory, static ones of a few KiB; where the
; block reaches far enough past the stack, larger ones there.
SMALL_TEXT_ROOM     equ 1536
SMALL_REPORT_BLOCK  equ 1024
LARGE_TEXT_ROOM     equ 30 * 1024
LARGE_REPORT_BLOCK  equ 16 * 1024
; Past the text, the scan reads a pair and the two marks of the data's end,
; and the mark of a cut, as far as a piece reaches past the data.
TEXT_PADDING    equ 64
; Past a report's block, what one piece may add before the report is
; written: the piece, its line ends, and a pair the scan stores past it.
REPORT_MARGIN   equ 128
LARGE_BUFFERS   equ LARGE_TEXT_ROOM + TEXT_PADDING + LARGE_REPORT_BLOCK + REPORT_MARGIN

; How far above DS ES points: the tables of the pairs' second bytes lie
; this far above those of the first, for the scan's es xlat, and the
; report is addressed this much lower through ES.
ES_SHIFT        equ 256
ES_SEGMENT      equ ES_SHIFT >> PARAGRAPH_SHIFT
BYTE_VALUES     equ 256             ; the entries of a table of classes

; The deepest the program's stack goes (see STACK_MARGIN in dos.inc).
STACK_DEPTH     equ 24

; The scan's classes. A class of a pair's first byte is a page of the image
; (the high byte of its code's address), a class of its second byte an
; offset in the page (the low byte). Each page ends in a band of the code
; for its pairs, an entry for each class of the second byte, in each mode.
; As a first byte, good mode tells a word byte, a line feed, and any other
; byte apart (the code on PAGE_OTHER tells a carriage return, a Ctrl-Z and
; a bad byte apart); bad mode any byte but a line feed, a carriage return
; and a Ctrl-Z, which stands on PAGE_WORD as a word byte does in good mode.
PAGE_WORD       equ 2
PAGE_FEED       equ 3
PAGE_OTHER      equ 4
BAND            equ 0C0h
; As a second byte, each mode tells a word byte, a line feed, a carriage
; return and a Ctrl-Z apart, and good mode a bad byte.
AT_FEED         equ BAND + 00h
AT_RETURN       equ BAND + 0Bh
AT_BAD          equ BAND + 11h
AT_CTRL_Z       equ BAND + 17h
AT_WORD         equ BAND + 1Dh
AT_BAD_FEED     equ BAND + 28h
AT_BAD_RETURN   equ BAND + 2Dh
AT_BAD_CTRL_Z   equ BAND + 32h
AT_BAD_WORD     equ BAND + 37h

; Pads the image up to where the code for a pair of classes begins: the
; offset in the page.
%macro entry 2
        times (%1) * 256 + (%2) - ($ - $$) - 100h db 0
%endmacro

; ---------------------------------------------------------------------------
; Takes the word file's name, the first argument or word.lst, and checks it.
main:
        call split_command_tail
        mov dx, ARGUMENTS
        test bx, bx
        jnz .named
        mov dx, default_name
        mov cx, DEFAULT_NAME_LENGTH
.named:
        call check_word_file
        jmp exit_with

; Checks the word file: prints the heading, then every bad piece of the
; file, each followed by a line end; the failures as the statuses say.
; takes: DX = the file's name, ended by a byte 0; CX = its length
; gives: AL = the run's status
check_word_file:
        push dx
        call set_up
        mov di, [report_start]
        mov si, heading_text
        push cx
        mov cx, HEADING_LENGTH
        rep movsb
        pop cx
        pop si
        push si
        rep movsb
        mov ax, CR << 8 | ':'
        stosw
        mov al, LF
        stosb
        pop dx
        mov ax, DOS_OPEN << 8 | ACCESS_READ
        int 21h
        jc .cannot_open
        mov [word_file], ax
        call measure_word_file
        ; Where each write goes out at once, the heading goes now.
        cmp di, [report_limit]
        jb .scan
        call write_report
        jc end_of_text
.scan:
        mov si, [text_start]
        mov bp, si
        mov [data_end], si
        mov ax, si
        call read_on
        jc end_of_text
        mov bx, good_classes
        jmp good_scan
.cannot_open:
        mov si, cannot_open_text
        mov cx, CANNOT_OPEN_LENGTH
        rep movsb
        mov word [report_mask], ALL_OF_IT
        call write_report
        call finish_output
        mov al, STATUS_CANNOT_OPEN
        ret

; Sets how far the word file is read: as far as it reached when opened.
; DOS runs one program at a time, so a file grows as it is read only by
; what the program itself writes to it, as when its report is appended to
; it (WORDLINT W.LST >> W.LST), which would read its own report back until
; the disk is full. A device, or a handle DOS can't tell about, has no end
; to keep.
; changes: AX, BX, CX, DX
measure_word_file:
        mov bx, [word_file]
        mov ax, DOS_IOCTL << 8 | DEVICE_INFO
        int 21h
        jc .no_end
        test dl, IS_DEVICE
        jnz .no_end
        mov ax, DOS_SEEK << 8 | SEEK_FROM_END
        xor cx, cx
        xor dx, dx
        int 21h
        jc .no_end
        push dx
        push ax
        mov ax, DOS_SEEK << 8 | SEEK_FROM_START
        xor dx, dx                      ; CX is still 0
        int 21h
        pop ax
        pop dx
        jc .not_back
        mov [left_to_read], ax
        mov [left_to_read + 2], dx
.no_end:
        ret
.not_back:
        ; Left at its end, the file would read as empty: a failed read.
        mov byte [read_failed], 1
        ret

; --- PAGE_WORD: a word byte first; in bad mode, any but the three. --------
        entry PAGE_WORD, AT_FEED
; A word byte and a line feed: the line ends after them.
        mov bp, si
        lodsw
        xlat
        xchg al, ah
        es xlat
        jmp ax
        entry PAGE_WORD, AT_RETURN
        jmp good_return
        entry PAGE_WORD, AT_BAD
        jmp good_bad
        entry PAGE_WORD, AT_CTRL_Z
        jmp good_ctrl_z
        entry PAGE_WORD, AT_WORD
; The scan in good mode: two bytes at a time, through the classes that BX
; points to, to the code for the pair (see the top of this file). A pair
; of word bytes comes back here.
good_scan:
        lodsw
        xlat
        xchg al, ah
        es xlat
        jmp ax
        entry PAGE_WORD, AT_BAD_FEED
        jmp bad_feed
        entry PAGE_WORD, AT_BAD_RETURN
        jmp bad_return
        entry PAGE_WORD, AT_BAD_CTRL_Z
        jmp bad_ctrl_z
        entry PAGE_WORD, AT_BAD_WORD
; The scan in bad mode: each pair is copied to the report, and two bytes
; that may stand in a bad piece come back here.
bad_scan:
        lodsw
        stosw
        xlat
        xchg al, ah
        es xlat
        jmp ax

; Good mode: a carriage return at SI-1. Before a line feed it ends the
; line with it; as the last byte read, it waits for the next read; else
; it is dropped: the piece's bytes before it move up over it.
good_return:
        cmp byte [si], LF
        jne .alone
        inc si
        mov bp, si
        jmp good_scan
.alone:
        cmp si, [data_end]
        je .undecided
        dec si
        call bytes_into_piece
        push di
        push es
        push ds
        pop es
        mov cx, dx
        mov di, si
        dec si
        std
        rep movsb
        cld
        pop es
        lea bp, [di+1]
        pop di
        mov si, bp
        add si, dx
        jmp good_scan
.undecided:
        dec si
        jmp good_read_on

; Good mode: a carriage return, a Ctrl-Z or a bad byte at SI-1.
good_other:
        cmp byte [si-1], CTRL_Z
        ja good_bad
        je good_ctrl_z
        cmp byte [si-1], CR
        je good_return
; Good mode: a bad byte at SI-1, so its piece is bad. The piece begins at
; BP, or at the last cut before the byte where the line has run past one.
; Its bytes so far go to the report, and the bad mode's scan copies the
; rest, up to the cut at BP + PIECE_LIMIT, which a Ctrl-Z marks.
good_bad:
        mov cx, si
        sub cx, bp
        cmp cx, PIECE_LIMIT
        ja .past_a_cut
.copy:
        mov dl, [bp+PIECE_LIMIT]
        mov byte [bp+PIECE_LIMIT], CTRL_Z
        mov si, bp
        rep movsb
        mov bx, bad_classes
        lodsw
        stosw
        xlat
        xchg al, ah
        es xlat
        jmp ax
.past_a_cut:
        dec si
        call bytes_into_piece
        mov bp, si
        sub bp, dx
        inc si
        mov cx, dx
        inc cx
        jmp .copy

; Good mode: a Ctrl-Z at SI-1. At the end of the data read, it is the mark
; put there: read on. Elsewhere it ends the text, and the piece begun is
; good.
good_ctrl_z:
        dec si
        cmp si, [data_end]
        jne end_of_text
; Reads on in good mode, from SI, the first byte not yet taken: the piece
; that it lies in is kept, from its start on the cuts' grid.
good_read_on:
        call bytes_into_piece
        mov ax, si
        sub ax, dx
        mov bp, ax
        call read_on
        jc end_of_text
        jmp good_scan

; Gives in DX the count of bytes before SI in the piece that SI lies in,
; on the cuts' grid from BP.
; changes: AX, CX
bytes_into_piece:
        mov ax, si
        sub ax, bp
        xor dx, dx
        mov cx, PIECE_LIMIT
        div cx
        ret

; Reads on in bad mode, from SI, the first byte not yet taken: the piece is
; in the report so far, and the byte at its cut is back. At the end of the
; file the piece ends without a line feed; a failed read drops it.
bad_read_on:
        mov ax, si
        call read_on
        jc .no_more
        mov dl, [bp+PIECE_LIMIT]
        mov byte [bp+PIECE_LIMIT], CTRL_Z
        jmp bad_scan
.no_more:
        cmp byte [read_failed], 0
        jne .drop
        mov word [es:di], CR_LF
        add di, 2
        jmp end_of_text
.drop:
        sub di, si
        add di, bp
        jmp end_of_text

; --- PAGE_FEED: a line feed first. -----------------------------------------
; In good mode the line ends after it, before the second byte.
        entry PAGE_FEED, AT_FEED
; An empty line.
        mov bp, si
        lodsw
        xlat
        xchg al, ah
        es xlat
        jmp ax
        entry PAGE_FEED, AT_RETURN
        lea bp, [si-1]
        jmp good_return
        entry PAGE_FEED, AT_BAD
        lea bp, [si-1]
        jmp good_bad
        entry PAGE_FEED, AT_CTRL_Z
        lea bp, [si-1]
        jmp good_ctrl_z
        entry PAGE_FEED, AT_WORD
        lea bp, [si-1]
        lodsw
        xlat
        xchg al, ah
        es xlat
        jmp ax
; In bad mode the line feed ends the piece; the second byte is taken again.
        entry PAGE_FEED, AT_BAD_FEED
        dec si
        dec di
        jmp bad_feed
        entry PAGE_FEED, AT_BAD_RETURN
        dec si
        dec di
        jmp bad_feed
        entry PAGE_FEED, AT_BAD_CTRL_Z
        dec si
        dec di
        jmp bad_feed
        entry PAGE_FEED, AT_BAD_WORD
        dec si
        dec di                          ; and on into bad_feed

; Bad mode: a line feed at SI-1, the report's last byte: it ends the
; piece, as CR LF, and another line end follows.
bad_feed:
        mov word [es:di-1], CR_LF
        mov word [es:di+1], CR_LF
        add di, 3
; The bad piece is in the report with its line ends; the byte at its cut
; is put back. The next piece begins at SI, in good mode; the report's
; whole blocks go out when it holds one.
piece_reported:
        mov [bp+PIECE_LIMIT], dl
        mov bp, si
        mov bx, good_classes
        cmp di, [report_limit]
        jae report_full
        ; A bad list often holds a bad piece after a bad piece: where the
        ; next begins with a bad byte, it is bad from there.
        mov al, [si]
        es xlat
        cmp al, AT_BAD
        je .bad_from_its_start
        lodsw
        xlat
        xchg al, ah
        es xlat
        jmp ax
.bad_from_its_start:
        mov dl, [bp+PIECE_LIMIT]
        mov byte [bp+PIECE_LIMIT], CTRL_Z
        mov bx, bad_classes
        lodsw
        stosw
        xlat
        xchg al, ah
        es xlat
        jmp ax
report_full:
        call write_report
        jc end_of_text
        jmp good_scan

; Bad mode: the piece is copied, and a line end follows it: after a CR LF
; at SI-2, the report's last two bytes, or at the piece's cut.
bad_crlf:
        mov word [es:di], CR_LF
        add di, 2
        jmp piece_reported

; Bad mode: a carriage return or a Ctrl-Z at SI-1, the report's last byte.
bad_other:
        cmp byte [si-1], CTRL_Z
        je bad_ctrl_z
; Bad mode: a carriage return at SI-1, the report's last byte. Before a
; line feed it ends the piece with it. Else it is dropped from the report,
; and the cut moves past it; as the last byte read, it waits for the next
; read.
bad_return:
        cmp byte [si], LF
        jne .alone
        inc si
        mov word [es:di], CR << 8 | LF
        mov byte [es:di+2], LF
        add di, 3
        jmp piece_reported
.alone:
        dec di
        mov [bp+PIECE_LIMIT], dl
        cmp si, [data_end]
        je .undecided
        inc bp
        mov dl, [bp+PIECE_LIMIT]
        mov byte [bp+PIECE_LIMIT], CTRL_Z
        jmp bad_scan
.undecided:
        dec si
        jmp bad_read_on

; Bad mode: a Ctrl-Z at SI-1, the report's last byte: the mark of the cut,
; where the piece ends; the mark of the data's end, where the scan reads on;
; or a Ctrl-Z of the text, which ends it and the piece with it.
bad_ctrl_z:
        dec di
        dec si
        lea ax, [bp+PIECE_LIMIT]
        cmp si, ax
        je bad_crlf                     ; the cut: the piece ends there
        mov [bp+PIECE_LIMIT], dl
        cmp si, [data_end]
        je bad_read_on
        mov word [es:di], CR_LF
        add di, 2
        jmp end_of_text

; Bad mode: a carriage return or a Ctrl-Z at SI-2, then a line feed, both
; the report's last.
bad_other_then_feed:
        cmp byte [si-2], CR
        je bad_crlf
        dec si
        dec di
        jmp bad_ctrl_z

; --- PAGE_OTHER: a carriage return, a Ctrl-Z or (good mode) a bad byte first.
; In good mode CR LF ends the line; else the first byte is taken alone, and
; the second again after it.
        entry PAGE_OTHER, AT_FEED
        cmp byte [si-2], CR
        jne other_alone
        mov bp, si
        jmp good_scan
        entry PAGE_OTHER, AT_RETURN
        jmp other_alone
        entry PAGE_OTHER, AT_BAD
        jmp other_alone
        entry PAGE_OTHER, AT_CTRL_Z
        jmp other_alone
        entry PAGE_OTHER, AT_WORD
        cmp byte [si-2], CTRL_Z
        jbe other_alone
        jmp bad_then_word
; In bad mode CR LF ends the piece.
        entry PAGE_OTHER, AT_BAD_FEED
        jmp bad_other_then_feed
        entry PAGE_OTHER, AT_BAD_RETURN
        dec si
        dec di
        jmp bad_other
        entry PAGE_OTHER, AT_BAD_CTRL_Z
        dec si
        dec di
        jmp bad_other
        entry PAGE_OTHER, AT_BAD_WORD
        dec si
        dec di
        jmp bad_other

; Good mode: a bad byte at SI-2, then a word byte: they begin a bad piece,
; but where the piece may end between the two.
bad_then_word:
        mov cx, si
        sub cx, bp
        cmp cx, PIECE_LIMIT
        jbe good_bad.copy
; Good mode: a carriage return, a Ctrl-Z or a bad byte at SI-2, taken alone;
; the byte after it is taken again.
other_alone:
        dec si
        jmp good_other

; The text is checked: a failed read is told, the file closed, the report
; written and standard output closed.
; gives: AL = the run's status, where each fault outweighs those before it
end_of_text:
        cmp byte [read_failed], 0
        je .close
        mov si, cannot_read_text
        mov cx, CANNOT_READ_LENGTH
        rep movsb
.close:
        mov bx, [word_file]
        mov ah, DOS_CLOSE
        int 21h
        sbb bl, bl                      ; 0FFh when the close failed
        push bx
        mov word [report_mask], ALL_OF_IT
        call write_report
        call finish_output
        pop bx
        mov al, STATUS_OK
        jnc .written
        mov al, STATUS_CANNOT_WRITE
.written:
        test bl, bl
        jz .closed
        mov al, STATUS_CANNOT_CLOSE
.closed:
        cmp byte [read_failed], 0
        je .status
        mov al, STATUS_CANNOT_READ
.status:
        ret

; Keeps the bytes from AX to the end of the data, moved to the text
; buffer's start, and reads as much more of the word file behind them as
; the buffer holds, no further than the file reached when it was opened.
; takes: AX = the first byte to keep; SI and BP, which move with the bytes
; gives: CF set when nothing more was read: at the end of the file, or
;        where the read failed (read_failed set); else data_end, and the
;        marks of the data's end there
; changes: AX, CX, DX
read_on:
        push bx
        push di
        push es
        push ds
        pop es
        mov di, [text_start]
        mov cx, [data_end]
        sub cx, ax                      ; the bytes kept
        mov dx, ax
        sub dx, di                      ; how far they move
        sub si, dx
        sub bp, dx
        push si
        mov si, ax
        rep movsb
        pop si
        mov dx, di                      ; the read goes behind them
        mov cx, [text_end]
        sub cx, di
        cmp word [left_to_read + 2], 0
        jne .count_known
        cmp cx, [left_to_read]
        jbe .count_known
        mov cx, [left_to_read]
.count_known:
        stc
        jcxz .done
        mov bx, [word_file]
        mov ah, DOS_READ
        int 21h
        jc .failed
        sub [left_to_read], ax
        sbb word [left_to_read + 2], 0
        add dx, ax
        mov [data_end], dx
        mov di, dx
        mov word [di], CTRL_Z << 8 | CTRL_Z
        cmp ax, 1                       ; CF when none was read
        jmp .done
.failed:
        mov byte [read_failed], 1
.done:
        pop es
        pop di
        pop bx
        ret

; Writes the report's whole blocks to standard output, or all of it where
; report_mask is ALL_OF_IT, and moves what is left to its start.
; takes: DI = the report's end
; gives: DI = its new end; CF set when the write failed, and the report
;        dropped
; changes: AX, CX, DX
write_report:
        push si
        mov si, [report_start]
        mov cx, di
        sub cx, si                      ; what it holds
        push cx
        and cx, [report_mask]
        lea dx, [si+ES_SHIFT]
        push cx
        call write_output
        pop ax                          ; what went out
        pop cx
        mov di, si
        jc .done
        sub cx, ax
        add si, ax
        add si, ES_SHIFT
        rep movsb                       ; CF is clear
.done:
        pop si
        ret

; The buffers, the tables of the scan's classes, how the report goes out,
; and ES for the scan.
; changes: AX, BX, DX, SI, DI, ES
set_up:
        mov di, SMALL_REPORT_BLOCK      ; the report's block
        mov ax, [PSP_BLOCK_END]
        mov dx, cs
        sub ax, dx
        cmp ax, LARGE_PARAGRAPHS
        jb .buffers_chosen
        mov word [text_start], stack_top
        mov word [text_end], stack_top + LARGE_TEXT_ROOM
        mov word [report_start], stack_top + LARGE_TEXT_ROOM + TEXT_PADDING - ES_SHIFT
        mov di, LARGE_REPORT_BLOCK
.buffers_chosen:
        ; The tables: each byte value's class, and the class's entries.
        xor bx, bx
.next_byte:
        mov si, word_classes
        mov al, bl
        sub al, WORD_FIRST
        cmp al, WORD_LAST - WORD_FIRST
        jbe .classified
        mov si, control_classes
.next_control:
        lodsb
        cmp al, bl
        je .classified
        add si, CLASS_ENTRIES
        cmp si, bad_byte_classes
        jb .next_control
.classified:
        lodsb
        mov [good_classes + bx], al
        lodsb
        mov [good_classes + ES_SHIFT + bx], al
        lodsb
        mov [bad_classes + bx], al
        lodsb
        mov [bad_classes + ES_SHIFT + bx], al
        inc bl
        jnz .next_byte
        ; To the console, and any character device but NUL, where somebody
        ; may wait, each bad piece goes out as it is found; a handle DOS
        ; can't tell about counts as one. Elsewhere the report goes out in
        ; blocks.
        mov ax, DOS_IOCTL << 8 | DEVICE_INFO
        mov bx, STANDARD_OUTPUT
        int 21h
        jc .at_once
        test dl, IS_DEVICE
        jz .in_blocks
        test dl, IS_NULL_DEVICE
        jnz .in_blocks
.at_once:
        mov ax, 1
        mov word [report_mask], ALL_OF_IT
        jmp .limit_known
.in_blocks:
        mov ax, di
        mov dx, ax
        neg dx
        mov [report_mask], dx
.limit_known:
        add ax, [report_start]
        mov [report_limit], ax
        mov ax, ds
        add ax, ES_SEGMENT
        mov es, ax
        ret

ALL_OF_IT       equ 0FFFFh      ; report_mask: write all the report holds

text_start      dw small_text   ; the text buffer, and the padding past its end
text_end        dw small_text + SMALL_TEXT_ROOM
report_start    dw small_report - ES_SHIFT  ; the report's buffer, through ES
report_limit    dw 0            ; where the report holds enough to write
report_mask     dw 0            ; what of it to write: its whole blocks
data_end        dw 0            ; where the data read ends, with two Ctrl-Z marks
left_to_read    dd 0FFFFFFFFh   ; of the word file: none for a device
word_file       dw 0            ; its handle
read_failed     db 0            ; 1 once a read of it failed

default_name    db "word.lst"
DEFAULT_NAME_LENGTH equ $ - default_name
                db 0
heading_text    db "The following words test bad in the file "
HEADING_LENGTH  equ $ - heading_text
cannot_open_text db BELL, BELL, BELL, "Cannot open Wordfile!"
CANNOT_OPEN_LENGTH equ $ - cannot_open_text
cannot_read_text db BELL, BELL, BELL, "Cannot read Wordfile!"
CANNOT_READ_LENGTH equ $ - cannot_read_text

; Each class's entries in the four tables: as a pair's first byte and its
; second, in good mode, then in bad. A word byte is one of a range; a line
; feed, a carriage return and a Ctrl-Z are each a byte of its own; every
; other byte is bad.
CLASS_ENTRIES    equ 4
word_classes     db PAGE_WORD, AT_WORD, PAGE_WORD, AT_BAD_WORD
control_classes  db LF
                 db PAGE_FEED, AT_FEED, PAGE_FEED, AT_BAD_FEED
                 db CR
                 db PAGE_OTHER, AT_RETURN, PAGE_OTHER, AT_BAD_RETURN
                 db CTRL_Z
                 db PAGE_OTHER, AT_CTRL_Z, PAGE_OTHER, AT_BAD_CTRL_Z
bad_byte_classes db PAGE_OTHER, AT_BAD, PAGE_WORD, AT_BAD_WORD

image_end:

        absolute image_end
        alignb 2
good_classes    resb ES_SHIFT + BYTE_VALUES ; the first byte's classes, then the second's
bad_classes     resb ES_SHIFT + BYTE_VALUES
small_text      resb SMALL_TEXT_ROOM + TEXT_PADDING
small_report    resb SMALL_REPORT_BLOCK + REPORT_MARGIN
stack_bottom    resb STACK_DEPTH + STACK_MARGIN ; the stack, up to stack_top
stack_top:

MEMORY_PARAGRAPHS equ (stack_top - image_start + 100h + 15) / 16
LARGE_PARAGRAPHS  equ (stack_top - image_start + 100h + LARGE_BUFFERS + 15) / 16
