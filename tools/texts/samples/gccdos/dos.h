/* dos.h - a few DOS services for GCC -m16 programs */
#ifndef DOS_H
#define DOS_H

static inline void dos_putc(char c) {
    __asm__ volatile("int $0x21"
                     : /* no outputs */
                     : "a"(0x0200), "d"(c)
                     : "cc", "memory");
}

static inline void dos_puts(const char* s) {
    while (*s) {
        if (*s == '\n') dos_putc('\r');
        dos_putc(*s++);
    }
}

static inline unsigned char dos_getc(void) {
    unsigned short ax = 0x0800; /* read key, no echo */
    __asm__ volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return (unsigned char)ax;
}

#endif
