/* hello.c - prints its command tail and a table of powers of two */
#include "dos.h"

/* The PSP: the linker script puts this symbol at offset 0 of our
   segment. Byte 0x80 is the length of the command tail, which starts
   at 0x81. */
extern const char _psp[256];

static char digits[12];           /* lives in .bss */

static void put_dec(unsigned long n)
{
    int i = 0;
    do {
        digits[i++] = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (i > 0)
        dos_putc(digits[--i]);
}

int main(void)
{
    unsigned char i;

    dos_puts("hello from gcc, tail: [");
    for (i = 0; i < _psp[0x80]; i++)
        dos_putc(_psp[0x81 + i]);
    dos_puts("]\n");

    for (i = 0; i <= 31; i += 8) {
        dos_puts("2^");
        put_dec(i);
        dos_puts(" = ");
        put_dec(1UL << i);
        dos_puts("\n");
    }
    return 3;
}
