#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
# Usage: scripts/install-deps.sh [bench]   ("bench" adds the reference players and sound server)
set -euo pipefail

packages=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
          libvterm-dev libopenmpt-dev libasound2-dev tmux
          # the package, its man page and their checks; the SSH readers' test
          dpkg-dev groff-base man-db lintian debootstrap openssh-server openssh-client)
if [ "${1:-}" = bench ]; then
  packages+=(openmpt123 xmp pulseaudio pulseaudio-utils libasound2-plugins)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq </dev/null || true
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
