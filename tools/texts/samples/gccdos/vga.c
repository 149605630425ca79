/* vga.c - mode 13h XOR pattern; any key goes back to text mode */
#include "dos.h"

static inline void set_mode(unsigned char mode)
{
    __asm__ volatile ("int $0x10"
                      : : "a" ((unsigned short)mode) : "cc", "memory");
}

/* Writes one byte at A000:offset. GCC knows nothing about segments,
   so ES is loaded by hand and put back afterwards. */
static inline void vga_poke(unsigned short offset, unsigned char colour)
{
    __asm__ volatile ("pushw %%es\n\t"
                      "movw  $0xA000, %%dx\n\t"
                      "movw  %%dx, %%es\n\t"
                      "movb  %b1, %%es:(%w0)\n\t"
                      "popw  %%es"
                      : /* no outputs */
                      : "b" (offset), "c" (colour)
                      : "dx", "memory");
}

int main(void)
{
    unsigned short x, y;

    set_mode(0x13);                       /* 320x200, 256 colours */
    for (y = 0; y < 200; y++)
        for (x = 0; x < 320; x++)
            vga_poke((unsigned short)(y * 320 + x),
                     (unsigned char)((x ^ y) & 63) + 32);
    dos_getc();
    set_mode(0x03);                       /* back to 80x25 text */
    dos_puts("greetings to everyone still poking A000h\n");
    return 0;
}
