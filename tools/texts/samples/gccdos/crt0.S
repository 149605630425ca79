/* crt0.S - start-up code for a GCC-built DOS .COM file */
    .code16gcc
    .section .startup, "ax"
    .globl _start
_start:
    cld                        /* string ops count upwards */
    movzwl  %sp, %esp          /* clear the upper half of ESP */
    xorl    %eax, %eax         /* zero the .bss: DOS does not */
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    rep stosb
    calll   main               /* int main(void) */
    movb    $0x4c, %ah         /* DOS: terminate, AL = exit code */
    int     $0x21
