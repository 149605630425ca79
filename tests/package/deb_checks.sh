# Checks that every package test makes of the .deb it built. Sourced after
# the test has set $work (its scratch folder) and fail().

# lintian without an error. lintian leaves a folder of its own in TMPDIR:
# the work folder takes it.
check_lintian() {
  local deb=$1
  if ! command -v lintian >/dev/null; then
    echo "NOTE: lintian is not installed (scripts/install-deps.sh installs it): not run" >&2
    return
  fi
  TMPDIR=$work lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || {
    fail "lintian reports errors:"
    cat "$work/lintian" >&2
  }
}

# dpkg installs the package into an empty root (dependencies are not there:
# forced), puts its program in place and owns its man page, and removes it
# again without leaving a file. The program and the man page are named after
# the package.
check_install_and_purge() {
  local deb=$1 package=$2
  local root=$work/dpkgroot
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  local force=(--force-depends --force-script-chrootless --log=/dev/null)
  [ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
  if ! dpkg --root="$root" "${force[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
    fail "dpkg --root -i failed: $(cat "$work/dpkg.log")"
    return
  fi
  [ -x "$root/usr/bin/$package" ] || fail "dpkg --root -i put no usr/bin/$package in place"
  dpkg --root="$root" -L "$package" | grep -qx "/usr/share/man/man1/$package.1.gz" ||
    fail "dpkg does not list the man page as $package's"
  dpkg --root="$root" "${force[@]}" --purge "$package" >>"$work/dpkg.log" 2>&1 || fail "dpkg --root --purge failed"
  local left
  left=$(cd "$root" && find usr -mindepth 1 2>/dev/null || true)
  [ -z "$left" ] || fail "left after the purge: $left"
}
