#!/usr/bin/env bash
# The package as a user gets it: a fresh minimal Debian root of this
# machine's release (debootstrap), `apt-get install ./NAME_*.deb` in it
# (NAME the issue's package), which must pull in everything the program
# needs, `NAME --help` there, the
# program driven on a pty inside the root (CHROOT_TEST), and a purge.
# Needs root, debootstrap and the Debian mirror; exits 77 (skipped) without.
# Usage: chroot_install.sh SOURCE_DIR BUILD_DIR CHROOT_TEST
# VESK_DEBIAN_MIRROR overrides the mirror (default http://deb.debian.org/debian).
set -euo pipefail
build=$(cd "$2" && pwd)
chroot_test=$3
# The package, its program and its doc folder are named by the issue's manifest.
name=$(sed -n 's/^set(VESK_PACKAGE_NAME "\(.*\)")$/\1/p' "$build/issue-package/package.cmake")
[ -n "$name" ] || { echo "FAIL: $build/issue-package/package.cmake names no package" >&2; exit 1; }
mirror=${VESK_DEBIAN_MIRROR:-http://deb.debian.org/debian}

skip() { echo "SKIPPED: $*"; exit 77; }
[ -z "${VESK_SANITIZED:-}" ] || skip "a sanitizer build is not packaged (its runtime has no versioned dependency)"
[ "$(id -u)" -eq 0 ] || skip "making a root with debootstrap needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/install-deps.sh installs it)"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "this machine's Debian release has no code name in /etc/os-release"

work=$(mktemp -d)
root=$work/root
# What debootstrap and the test mount in the root (/proc and the like) is
# mounted in a mount namespace of their own where the machine allows it, so
# it goes away with them; the removal never crosses into a mount either way.
trap 'rm -rf --one-file-system "$work"' EXIT
private=()
unshare --mount --propagation private true 2>/dev/null && private=(unshare --mount --propagation private --fork)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
in_root() { DEBIAN_FRONTEND=noninteractive LC_ALL=C chroot "$root" "$@" </dev/null; }
# A mirror that stops answering must not hold the test run: each network
# step has a time limit.
in_root_net() { DEBIAN_FRONTEND=noninteractive LC_ALL=C timeout 180 chroot "$root" "$@" </dev/null; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
}
deb=$(ls "$work"/out/"${name}"_*.deb)

echo "debootstrap $suite from $mirror ..."
if ! timeout 240 "${private[@]}" debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -5 "$work/debootstrap.log"
  skip "debootstrap could not make a $suite root from $mirror"
fi

cp "$deb" "$root/tmp/"
in_root_net apt-get update -qq >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; skip "apt-get update in the root failed"; }
# Recommends stay out: libasound2-plugins brings a media stack that this
# check does not need; that the name is there to be had is checked below.
if ! in_root_net apt-get install -y -qq --no-install-recommends "./tmp/${deb##*/}" >>"$work/apt.log" 2>&1; then
  cat "$work/apt.log" >&2
  echo "FAIL: apt-get install of the package failed" >&2
  exit 1
fi
installed() { [ "$(in_root dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }
installed "$name" || fail "$name is not installed in the root"
for pkg in libopenmpt0 libasound2 libpng16-16; do
  installed "$pkg" || installed "${pkg}t64" || fail "$pkg was not brought in by the package's Depends"
done
policy=$(in_root apt-cache policy libasound2-plugins)
grep -q 'Candidate: [0-9]' <<<"$policy" || fail "the recommended libasound2-plugins is not to be had from $mirror"

if out=$(in_root "$name" --help); then
  [[ $out == *"Usage: $name [SWITCH]"* ]] || fail "$name --help in the root printed no help text"
else
  fail "$name --help in the root did not end with status 0"
fi

# /proc inside the root for the program (the path of its own executable).
if [ ${#private[@]} -gt 0 ]; then
  VESK_CHROOT=$root VESK_PROGRAM=/usr/bin/$name "${private[@]}" sh -c 'mount -t proc proc "$VESK_CHROOT/proc" && exec "$0"' "$chroot_test" ||
    fail "the program in the root"
else
  echo "NOTE: no mount namespace here: the root has no /proc"
  VESK_CHROOT=$root VESK_PROGRAM=/usr/bin/$name "$chroot_test" || fail "the program in the root"
fi

in_root apt-get purge -y -qq "$name" >>"$work/apt.log" 2>&1 || fail "apt-get purge $name failed"
[ ! -e "$root/usr/bin/$name" ] && [ ! -e "$root/usr/share/doc/$name" ] || fail "files left after the purge"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package installed, run and purged in a fresh $suite root: all checks passed"
