/* com.ld - lay out a flat DOS .COM image */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    _psp = 0;                /* the Program Segment Prefix */
    . = 0x100;               /* DOS loads us after the 256-byte PSP */

    .text : {
        *(.startup)          /* crt0 first: it is the entry */
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data   : { *(.data .data.*) }

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.note.gnu.property)
    }
}
