; LASTSCRN.COM FILE: writes the 80 x 25 characters of the text screen that
; is shown to FILE as 2000 bytes, row after row, blanks where the mode has
; fewer rows or columns and for the whole screen in a graphics mode.
; Ends with errorlevel 0 when the file was written whole, else 1.
        cpu     8086
        org     100h

COLUMNS equ     80
ROWS    equ     25

start:  cld
        ; The file name is the command tail, without its leading blanks.
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        mov     bx, si
        add     bx, cx
        mov     byte [bx], 0
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
        dec     si
        mov     [name], si
        ; Cut it at the first blank that follows.
.scan:  lodsb
        cmp     al, ' '
        je      .cut
        cmp     al, 9
        je      .cut
        or      al, al
        jnz     .scan
.cut:   mov     byte [si-1], 0
        mov     bx, [name]
        cmp     byte [bx], 0
        je      fail

        ; Blank the picture first: rows and columns the mode lacks stay so.
        mov     di, picture
        mov     cx, COLUMNS * ROWS
        mov     al, ' '
        rep     stosb

        ; The BIOS data area tells the mode, its columns, its rows and
        ; where the shown page begins.
        mov     ax, 40h
        mov     es, ax
        mov     al, [es:49h]
        mov     dx, 0B800h
        cmp     al, 3
        jbe     .text
        mov     dx, 0B000h
        cmp     al, 7
        jne     write               ; graphics: a blank screen
.text:  mov     bx, [es:4Ah]        ; columns of the mode
        mov     cl, [es:84h]        ; rows less one (EGA and later)
        xor     ch, ch
        inc     cx
        cmp     cx, 1               ; a BIOS that keeps no row count
        jne     .rows
        mov     cx, ROWS
.rows:  cmp     cx, ROWS
        jbe     .rowsok
        mov     cx, ROWS
.rowsok:
        mov     si, [es:4Eh]        ; offset of the shown page
        mov     es, dx
        mov     di, picture
        mov     dx, bx              ; columns to copy from each row
        cmp     dx, COLUMNS
        jbe     .row
        mov     dx, COLUMNS
.row:   push    cx
        push    si
        push    di
        mov     cx, dx
.cell:  mov     al, [es:si]
        mov     [di], al
        add     si, 2               ; skip the attribute
        inc     di
        loop    .cell
        pop     di
        pop     si
        pop     cx
        add     si, bx              ; a row of the mode is columns x 2 bytes
        add     si, bx
        add     di, COLUMNS
        loop    .row

write:  mov     ah, 3Ch             ; create (or truncate) the file
        xor     cx, cx
        mov     dx, [name]
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 40h
        mov     cx, COLUMNS * ROWS
        mov     dx, picture
        int     21h
        jc      .close
        cmp     ax, COLUMNS * ROWS
        jne     .close
        mov     ah, 3Eh
        int     21h
        jc      fail
        mov     ax, 4C00h
        int     21h
.close: mov     ah, 3Eh             ; a short write: close, then fail
        int     21h
fail:   mov     ax, 4C01h
        int     21h

name:   dw      0
picture:
