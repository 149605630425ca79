#!/usr/bin/env bash
# The install tree: `cmake --install` with a prefix, with DESTDIR, and the
# Makefile's `make install` with PREFIX and DESTDIR all put exactly the
# expected files in place, the installed program runs, the installed
# documents are the sources, and the systemd unit starts the program where
# it was installed.
# Usage: install_tree.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected() {
  echo bin/vesk
  echo share/doc/vesk/README.md
  echo share/doc/vesk/changelog
  echo share/doc/vesk/copyright
  for png in "$src"/docs/*.png; do echo "share/doc/vesk/docs/${png##*/}"; done
  echo share/doc/vesk/examples/sshd_config.d/vesk.conf
  echo share/doc/vesk/examples/nginx/vesk-web.conf
  echo share/doc/vesk/examples/systemd/vesk-web.service
  echo share/man/man1/vesk.1
}

# Every file and link under root/prefix, relative to it; nothing elsewhere under root.
check_tree() {
  local what=$1 root=$2 prefix=$3 installed=$4
  local stray
  stray=$(cd "$root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | grep -v "^${prefix#/}/" || true)
  [ -z "$stray" ] || fail "$what: files outside $prefix: $stray"
  if ! diff <(expected | sort) <(cd "$root$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/diff"; then
    fail "$what: the installed files differ from the expected list (< expected, > installed):"
    cat "$work/diff" >&2
    return
  fi
  [ -x "$root$prefix/bin/vesk" ] || fail "$what: bin/vesk is not executable"
  cmp -s "$src/docs/vesk.1" "$root$prefix/share/man/man1/vesk.1" || fail "$what: the man page is not docs/vesk.1"
  cmp -s "$src/README.md" "$root$prefix/share/doc/vesk/README.md" || fail "$what: the README is not README.md"
  cmp -s "$src/contrib/sshd_config.d/vesk.conf" "$root$prefix/share/doc/vesk/examples/sshd_config.d/vesk.conf" ||
    fail "$what: the SSH recipe is not contrib/sshd_config.d/vesk.conf"
  grep -q "^ExecStart=$installed/bin/vesk --web " "$root$prefix/share/doc/vesk/examples/systemd/vesk-web.service" ||
    fail "$what: the systemd unit does not start $installed/bin/vesk"
  local out
  if ! out=$("$root$prefix/bin/vesk" --help </dev/null); then
    fail "$what: the installed vesk --help did not end with status 0"
  elif [[ $out != *"Usage: vesk [SWITCH]"* ]]; then
    fail "$what: the installed vesk --help printed no help text"
  fi
}

mkdir "$work/prefix"
cmake --install "$build" --prefix "$work/prefix/opt/vesk" >/dev/null
check_tree "cmake --install --prefix" "$work/prefix" /opt/vesk "$work/prefix/opt/vesk"

DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "DESTDIR=... cmake --install" "$work/destdir" /usr/local /usr/local

# The wrapper's own rule, without rebuilding what ctest is running from.
make -s -C "$src" -o deps -o configure -o build install BUILD="$build" PREFIX=/usr DESTDIR="$work/make" >/dev/null
check_tree "make install PREFIX=/usr DESTDIR=..." "$work/make" /usr /usr

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install tree: all checks passed"
