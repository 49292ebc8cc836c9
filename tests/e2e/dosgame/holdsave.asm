; The game as the tests need it: a DOS program that holds C:\SAVE1\PLAYER.DAT
; open for reading and writing, as the game holds its save while it runs,
; and does what the host asks by flag files it makes in C:\ (the game folder):
;   WRITE.FLG  writes the complement of byte 31 (Strength) through the held
;              handle, deletes WRITE.FLG, then makes WROTE.FLG
;   CLOSE.FLG  closes PLAYER.DAT, deletes CLOSE.FLG, then makes CLOSED.FLG
;   QUIT.FLG   ends the program (DOS closes what is still open)
; Build: nasm -f bin -o HOLDSAVE.COM holdsave.asm
        cpu     8086
        org     100h

start:
        mov     dx, player
        mov     ax, 3D02h               ; open for reading and writing
        int     21h
        jc      quit                    ; nothing to hold: the host sees no handle
        mov     [handle], ax

poll:
        mov     dx, write_flag
        call    flag_present
        jc      .no_write
        call    write_byte
.no_write:
        mov     dx, close_flag
        call    flag_present
        jc      .no_close
        call    close_player
.no_close:
        mov     dx, quit_flag
        call    flag_present
        jnc     quit
        ; Wait 10 ms (int 15h AH=86h, CX:DX microseconds), so that DOSBox
        ; idles between polls.
        mov     ah, 86h
        xor     cx, cx
        mov     dx, 10000
        int     15h
        jmp     poll

quit:
        mov     ax, 4C00h
        int     21h

; CF clear when the file named at DS:DX exists (opened and closed at once).
flag_present:
        mov     ax, 3D00h
        int     21h
        jc      .absent
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        clc
.absent:
        ret

; Seeks the held handle to offset 31.
seek_strength:
        mov     ax, 4200h
        mov     bx, [handle]
        xor     cx, cx
        mov     dx, 31
        int     21h
        ret

write_byte:
        cmp     word [handle], 0FFFFh   ; already closed: nothing to write
        je      .done
        call    seek_strength
        mov     ah, 3Fh                 ; read the byte
        mov     bx, [handle]
        mov     cx, 1
        mov     dx, byte_read
        int     21h
        not     byte [byte_read]        ; its complement differs from it
        call    seek_strength
        mov     ah, 40h                 ; write it back
        mov     bx, [handle]
        mov     cx, 1
        mov     dx, byte_read
        int     21h
        ; DOSBox buffers writes to a host file; a seek flushes the buffer.
        mov     ax, 4201h
        mov     bx, [handle]
        xor     cx, cx
        xor     dx, dx
        int     21h
.done:
        mov     dx, write_flag
        mov     si, wrote_flag
        jmp     answer

close_player:
        mov     ah, 3Eh
        mov     bx, [handle]
        int     21h
        mov     word [handle], 0FFFFh
        mov     dx, close_flag
        mov     si, closed_flag
        ; fall through

; Deletes the flag at DS:DX, then makes the answer at DS:SI: deleted first,
; so that once the host sees the answer the flag is gone and may be made again.
answer:
        mov     ah, 41h
        int     21h
        mov     dx, si
        mov     ah, 3Ch                 ; create, normal attributes
        xor     cx, cx
        int     21h
        jc      .done
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
.done:
        ret

player          db      "C:\SAVE1\PLAYER.DAT", 0
write_flag      db      "C:\WRITE.FLG", 0
wrote_flag      db      "C:\WROTE.FLG", 0
close_flag      db      "C:\CLOSE.FLG", 0
closed_flag     db      "C:\CLOSED.FLG", 0
quit_flag       db      "C:\QUIT.FLG", 0
handle          dw      0FFFFh
byte_read       db      0
