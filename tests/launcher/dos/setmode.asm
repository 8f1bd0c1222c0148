; SETMODE.COM HH: switches the video mode to HH (hexadecimal) through the
; BIOS and ends there. In a graphics mode (0Dh and above) it first draws a
; band of pixels, as a game leaves its picture behind.
        cpu     8086
        org     100h
        mov     si, 81h
        xor     bl, bl
.digit: lodsb
        cmp     al, ' '
        je      .digit
        cmp     al, '0'
        jb      .set
        cmp     al, '9'
        jbe     .num
        or      al, 20h             ; a..f in either case
        cmp     al, 'a'
        jb      .set
        cmp     al, 'f'
        ja      .set
        sub     al, 'a' - 10 - '0'
.num:   sub     al, '0'
        mov     cl, 4
        shl     bl, cl
        or      bl, al
        jmp     .digit
.set:   mov     al, bl
        xor     ah, ah
        int     10h
        cmp     bl, 0Dh
        jb      .done
        mov     ax, 0A000h
        mov     es, ax
        xor     di, di
        mov     cx, 80 * 40
        mov     al, 0FFh
        rep     stosb
.done:  mov     ax, 4C00h
        int     21h
