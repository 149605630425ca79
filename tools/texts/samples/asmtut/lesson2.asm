; lesson2.asm - loops, compares and a decimal printer (DOS .COM)
; build: nasm -f bin lesson2.asm -o lesson2.com
        org 100h

start:  mov cx, 10              ; count down from 10
count:  mov ax, cx
        call print_dec          ; print AX in decimal
        call space
        loop count              ; CX = CX - 1, jump while CX is not 0

        mov dx, liftoff         ; DS:DX = "$"-terminated string
        mov ah, 09h
        int 21h

        mov bx, 1               ; squares 1, 4, 9, ... up to 100
square: mov ax, bx
        mul bx                  ; DX:AX = AX * BX
        cmp ax, 100
        ja done                 ; unsigned: jump if AX > 100
        call print_dec
        call space
        inc bx
        jmp square

done:   mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C00h           ; exit with ERRORLEVEL 0
        int 21h

; print_dec: write AX as an unsigned decimal number. Saves all registers.
print_dec:
        push ax
        push bx
        push cx
        push dx
        mov bx, 10
        xor cx, cx              ; CX counts the digits
.split: xor dx, dx              ; DX:AX is the dividend
        div bx                  ; AX = quotient, DX = remainder 0-9
        push dx                 ; digits come out backwards: stack them
        inc cx
        test ax, ax
        jnz .split
.write: pop dx
        add dl, '0'             ; 0-9 becomes '0'-'9'
        mov ah, 02h             ; DOS: write the character in DL
        int 21h
        loop .write
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; space: write one blank. Saves all registers.
space:  push ax
        push dx
        mov dl, ' '
        mov ah, 02h
        int 21h
        pop dx
        pop ax
        ret

liftoff db 'liftoff!', 13, 10, '$'
crlf    db 13, 10, '$'
