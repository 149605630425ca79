#!/usr/bin/env bash
# The Debian package as CPack builds it from this build: its name, its
# control fields (Depends covering every library that the executable and
# the embedded player load), its file list, owners and modes, a stripped
# binary that runs, the compressed man page and changelog, lintian without
# an error, and an install and removal with dpkg into an empty root.
# Usage: deb_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
if [ -n "${VESK_SANITIZED:-}" ]; then
  echo "SKIPPED: a sanitizer build is not packaged (its runtime has no versioned dependency)"
  exit 77
fi
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# shellcheck source=deb_checks.sh
source "$(dirname "$0")/deb_checks.sh"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
}
deb=$work/out/vesk_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$work/out")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesk ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
# The version is written in three places; a bump must reach all of them.
[ "$(head -1 "$src/docs/changelog")" = "vesk ($version) unstable; urgency=medium" ] ||
  fail "docs/changelog does not begin with version $version"
grep -q "^\.TH VESK 1 \"[^\"]*\" \"vesk $version\"" "$src/docs/vesk.1" || fail "the man page's .TH does not name vesk $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Recommends)" = libasound2-plugins ] || fail "Recommends is '$(field Recommends)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Description)" ] || fail "no Description"

# Every library the two ELF files load comes from a package named in
# Depends, with a version bound.
depends=$(field Depends)
# "name (>= version)" entries, one name a line.
bounded=$(tr ',' '\n' <<<"$depends" | sed -n 's/^ *\([^ ]*\) (>= [^)]*) *$/\1/p')
owner_of() { dpkg -S "$1" 2>/dev/null | head -1 | cut -d: -f1 || true; }
for elf in "$build/vesk" "$build/player/bassmod.so"; do
  for lib in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # The dynamic loader (needed by code with thread-local data) is listed by
    # its path alone.
    path=$(ldd "$elf" | awk -v lib="$lib" '$1 == lib && $3 ~ /^\// { print $3; exit }
                                          $1 ~ ("/" lib "$") { print $1; exit }')
    owner=
    if [ -n "$path" ]; then
      owner=$(owner_of "$path")
      [ -n "$owner" ] || owner=$(owner_of "$(readlink -f "$path")")
    fi
    if [ -z "$owner" ]; then
      fail "no package owns $lib (${path:-not found}), needed by ${elf##*/}"
    elif ! grep -qxF "$owner" <<<"$bounded"; then
      fail "Depends ($depends) lacks $owner with a version, which holds $lib for ${elf##*/}"
    fi
  done
done
for pkg in libopenmpt0 libasound2 libpng16-16; do
  grep -qxE "${pkg}(t64)?" <<<"$bounded" || fail "Depends ($depends) lacks $pkg"
done

# The file list, with owners and modes.
listing=$(dpkg-deb -c "$deb")
files=$(awk '{ print $1, $2, $6 }' <<<"$listing" | grep -v '/$' | sort)
{
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/README.md"
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/changelog.gz"
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/copyright"
  for png in "$src"/docs/*.png; do echo "-rw-r--r-- root/root ./usr/share/doc/vesk/docs/${png##*/}"; done
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/examples/sshd_config.d/vesk.conf"
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/examples/nginx/vesk-web.conf"
  echo "-rw-r--r-- root/root ./usr/share/doc/vesk/examples/systemd/vesk-web.service"
  echo "-rw-r--r-- root/root ./usr/share/man/man1/vesk.1.gz"
  echo "-rwxr-xr-x root/root ./usr/bin/vesk"
} | sort >"$work/expected"
diff "$work/expected" <(echo "$files") >"$work/diff" || {
  fail "the package's files differ (< expected, > in the package):"
  cat "$work/diff" >&2
}
awk '$6 ~ /\/$/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print }' <<<"$listing" >"$work/baddirs"
[ ! -s "$work/baddirs" ] || fail "directories not root-owned 0755: $(cat "$work/baddirs")"

dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/vesk
sections=$(readelf -S "$bin")
if grep -qE '\.(symtab|debug_)' <<<"$sections"; then fail "usr/bin/vesk is not stripped"; fi
out=$("$bin" --help </dev/null) || fail "the packaged vesk --help did not end with status 0"
[[ $out == *"Usage: vesk [SWITCH]"* ]] || fail "the packaged vesk --help printed no help text"
for gz in usr/share/man/man1/vesk.1.gz usr/share/doc/vesk/changelog.gz; do
  gzip -t "$work/root/$gz" || fail "$gz is no valid gzip file"
  # gzip -n: no name and no time stamp, so that a rebuild gives the same bytes.
  [ "$(od -An -tx1 -j3 -N5 "$work/root/$gz" | tr -d ' ')" = 0000000000 ] || fail "$gz carries a name or time stamp"
done
zcat "$work/root/usr/share/man/man1/vesk.1.gz" | cmp -s - "$src/docs/vesk.1" || fail "vesk.1.gz is not docs/vesk.1"
[ "$(head -1 "$work/root/usr/share/doc/vesk/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not in the machine-readable format"

check_lintian "$deb"
check_install_and_purge "$deb" vesk

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): all checks passed (Depends: $depends)"
