#!/bin/bash
# The program and the player library carry the hardening of a Debian
# package build: position-independent code, full RELRO (relro and bind-now),
# the stack protector and FORTIFY_SOURCE. Read from the ELF files with
# readelf; FORTIFY_SOURCE shows in the program as its checked calls, and in
# the player (whose libc calls all take sizes known only at run time, which
# leaves nothing to check at compile time) in the compile commands.
#   hardening.sh [--no-fortify] COMPILE_COMMANDS PROGRAM LIBRARY...
# --no-fortify: a sanitizer build, which leaves FORTIFY_SOURCE to the
# sanitizers.
set -u
status=0
fail() { echo "FAIL $1: $2"; status=1; }

fortify=1
if [[ ${1:-} == --no-fortify ]]; then fortify=0; shift; fi
commands=$1
program=$2
shift

if ((fortify)); then
  if ! readelf --dyn-syms -W "$program" | grep -Eq ' __[a-z_]+_chk(@|$| )'; then
    fail "$program" "no FORTIFY_SOURCE checked call"
  fi
  if [[ ! -f $commands ]]; then
    fail "$commands" "missing"
  elif grep '"command"' "$commands" | grep -v -- '-D_FORTIFY_SOURCE=2' | grep -q .; then
    fail "$commands" "a source is compiled without -D_FORTIFY_SOURCE=2"
  fi
fi

for file in "$@"; do
  if [[ ! -f $file ]]; then fail "$file" "missing"; continue; fi
  header=$(readelf -h -W "$file") || { fail "$file" "not an ELF file"; continue; }
  segments=$(readelf -l -W "$file")
  dynamic=$(readelf -d -W "$file")
  symbols=$(readelf --dyn-syms -W "$file")
  [[ $header == *"Type:"*"DYN"* ]] || fail "$file" "not position-independent (ELF type is not DYN)"
  [[ $segments == *GNU_RELRO* ]] || fail "$file" "no RELRO segment"
  if ! grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic"; then fail "$file" "not linked with -z now"; fi
  if ! grep -q ' __stack_chk_fail' <<<"$symbols"; then fail "$file" "no stack protector (__stack_chk_fail unused)"; fi
  [[ $status -eq 0 ]] && echo "ok $file"
done
if grep '"command"' "$commands" 2>/dev/null | grep -v -- '-fstack-protector-strong' | grep -q .; then
  fail "$commands" "a source is compiled without -fstack-protector-strong"
fi
exit $status
