#!/bin/sh
# Re-checks the code printed in the tutorials: assembles the assembly
# lesson with NASM, builds the GCC .COM examples with the host gcc -m16,
# compiles the endianness reader, builds the plasma of the gcc switches
# tutorial with the switches it shows and prints the sizes it quotes, and,
# when DOSBox is installed, runs the
# DOS programs headless and prints what they wrote.
# Needs: nasm, gcc with 32-bit support (gcc-multilib), make; dosbox optional.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here"/asmtut/lesson2.asm "$here"/gccdos/* "$here"/bendian/endian.c "$here"/gccsw/plasma.c "$work"
cd "$work"
nasm -f bin -w+all lesson2.asm -o lesson2.com
make -s
gcc -Wall -Wextra -o endian endian.c
./endian
ls -l lesson2.com hello.com vga.com

small="-Os -s -ffunction-sections -fdata-sections -Wl,--gc-sections -fno-asynchronous-unwind-tables -fno-ident"
for o in -O0 -O2 -O3 -Os; do gcc $o plasma.c -o plasma -lm; size plasma | tail -1; done
gcc -Os -s plasma.c -o plasma -lm && stat -c '-s: %s bytes' plasma
gcc $small plasma.c -o plasma -lm && stat -c 'sections: %s bytes' plasma
gcc $small -no-pie -Wl,-z,noseparate-code -Wl,-z,norelro -Wl,--build-id=none plasma.c -o plasma -lm
stat -c 'linker: %s bytes' plasma
./plasma | head -1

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
