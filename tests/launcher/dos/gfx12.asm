; GFX12.COM: switches to VGA mode 12h, draws a band of pixels and ends
; there, as a game that leaves its picture behind.
        cpu     8086
        org     100h
        mov     ax, 0012h
        int     10h
        mov     ax, 0A000h
        mov     es, ax
        xor     di, di
        mov     cx, 80 * 40
        mov     al, 0FFh
        rep     stosb
        mov     ax, 4C00h
        int     21h
