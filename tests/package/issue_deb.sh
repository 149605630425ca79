#!/usr/bin/env bash
# The Debian package of an issue that is not issue 01: the sample issue built
# in a build folder of its own (kept between runs, so a second run only
# rebuilds what changed), packaged by cpack under the name, version and
# description of its manifest, with its own program, man page and changelog,
# lintian without an error, and an install and removal with dpkg.
# Usage: issue_deb.sh SOURCE_DIR BUILD_FOLDER
set -euo pipefail
src=$(cd "$1" && pwd)
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# shellcheck source=deb_checks.sh
source "$(dirname "$0")/deb_checks.sh"

# Packaging installs what was built here and builds nothing more (the tests
# are not needed for the package).
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_ISSUE=issues/sample \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$work/build.log" 2>&1 &&
  cmake --build "$build" -j "$(nproc)" --target vesk vesk_package_files >>"$work/build.log" 2>&1 || {
  tail -30 "$work/build.log" >&2
  echo "FAIL: the sample issue did not build" >&2
  exit 1
}
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
deb=$work/out/vesk-sample_1.0.0_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$work/out")" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesk-sample ] || fail "Package is '$(field Package)'"
[ "$(field Maintainer)" = "vesk developers <maintainers@vesk.example.net>" ] || fail "Maintainer is '$(field Maintainer)'"
[[ $(field Description) == "sample issue of the vesk terminal magazine"* ]] || fail "Description is '$(field Description)'"
[ "$(field Homepage)" = "http://vesk.example.net/" ] || fail "Homepage is '$(field Homepage)'"

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/vesk-sample usr/share/man/man1/vesk-sample.1.gz usr/share/doc/vesk-sample/changelog.gz \
            usr/share/doc/vesk-sample/copyright; do
  [ -f "$work/root/$file" ] || fail "the package has no $file"
done
[ ! -e "$work/root/usr/bin/vesk" ] || fail "the package holds usr/bin/vesk, which is issue 01's"
out=$("$work/root/usr/bin/vesk-sample" --help </dev/null) || fail "vesk-sample --help did not end with status 0"
[[ $out == *"Usage: vesk-sample [SWITCH]"*"Read vesk sample issue in the terminal"* ]] || fail "vesk-sample --help printed no sample help text"
page=$(zcat "$work/root/usr/share/man/man1/vesk-sample.1.gz")
grep -qx '\.TH VESK\\-SAMPLE 1 "December 2026" "vesk\\-sample 1\.0\.0" "User Commands"' <<<"$page" ||
  fail "the man page's .TH is not vesk-sample's: $(grep '^\.TH' <<<"$page")"
grep -qx 'vesk\\-sample \\- sample issue of the vesk terminal magazine' <<<"$page" || fail "the NAME line is not vesk-sample's"
changelog=$(zcat "$work/root/usr/share/doc/vesk-sample/changelog.gz")
[ "$(head -1 <<<"$changelog")" = "vesk-sample (1.0.0) unstable; urgency=medium" ] ||
  fail "the changelog begins '$(head -1 <<<"$changelog")'"
grep -qx ' -- vesk developers <maintainers@vesk.example.net>  Fri, 25 Dec 2026 00:00:00 +0000' <<<"$changelog" ||
  fail "the changelog's signature line is not the manifest's maintainer and date"

check_lintian "$deb"
check_install_and_purge "$deb" vesk-sample

[ "$failures" -eq 0 ] || exit 1
echo "vesk-sample package: fields, files, man page, changelog, lintian and dpkg all as expected"
