#!/bin/sh
# Re-checks the code printed in the tutorials: assembles the assembly
# lesson with NASM, builds the GCC .COM examples with the host gcc -m16,
# compiles the endianness reader, and, when DOSBox is installed, runs the
# DOS programs headless and prints what they wrote.
# Needs: nasm, gcc with 32-bit support (gcc-multilib), make; dosbox optional.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here"/asmtut/lesson2.asm "$here"/gccdos/* "$here"/bendian/endian.c "$work"
cd "$work"
nasm -f bin -w+all lesson2.asm -o lesson2.com
make -s
gcc -Wall -Wextra -o endian endian.c
./endian
ls -l lesson2.com hello.com vga.com

if command -v dosbox >/dev/null 2>&1; then
    cat > run.conf <<CONF
[cpu]
cycles=max
[autoexec]
mount c $work
c:
lesson2 > OUT1.TXT
hello vesk rulez > OUT2.TXT
if errorlevel 3 echo exit code 3 >> OUT2.TXT
exit
CONF
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 60 dosbox -conf run.conf -noconsole >/dev/null 2>&1
    cat OUT1.TXT OUT2.TXT
fi
