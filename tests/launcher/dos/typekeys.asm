; TYPEKEYS.COM TEXT: puts TEXT and Enter into the keyboard buffer, as if typed.
        cpu     8086
        org     100h
        mov     si, 81h
        mov     bl, [80h]
        xor     bh, bh
        mov     byte [si+bx], 0Dh
        cmp     byte [si], ' '      ; the blank between name and text
        jne     .next
        inc     si
.next:  lodsb
        mov     cl, al
        xor     ch, ch
        cmp     al, 0Dh
        jne     .push
        mov     ch, 1Ch             ; Enter's scan code
.push:  mov     ah, 05h
        int     16h
        cmp     cl, 0Dh
        jne     .next
        mov     ax, 4C00h
        int     21h
