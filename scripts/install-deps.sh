#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
# Usage: scripts/install-deps.sh [bench]   ("bench" adds the reference players, the sound server
# and games whose music is tracker modules: MOD, S3M and IT, and XM from solarwolf; the pager
# the text viewer is timed against)
set -euo pipefail

packages=(build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
          libvterm-dev libopenmpt-dev libasound2-dev libarchive-dev libtomlplusplus-dev tmux ncurses-bin ncurses-term
          # terminal capabilities and key strings from the terminfo database
          libncurses-dev
          # the real terminal emulators the picture is checked in, under a virtual X server
          xvfb xdotool imagemagick fonts-dejavu-core xterm rxvt-unicode stterm sakura kitty alacritty screen
          # the package, its man page and their checks; the SSH readers' test
          dpkg-dev groff-base man-db lintian debootstrap openssh-server openssh-client
          # a signal sent at an exact system call of a save, and the idle bench's count of waits
          strace
          # the web reading room: Boost.Beast and the browser of its tests (the page's font
          # is fonts-dejavu-core's DejaVu Sans Mono, cut down to code page 437 by fonttools)
          libboost-dev chromium python3-fonttools
          # the web serving recipes, read by their programs in the tests
          nginx-light openssl
          # the telnet room's protocol library, and the telnet clients of its tests
          # (telnet-ssl is Debian's netkit telnet; putty runs under Xvfb)
          libtelnet-dev zlib1g-dev telnet-ssl putty
          # the proof sheets: their PNG files, and the VGA console fonts their code page 437
          # font is made from at build time
          libpng-dev console-setup-linux)
# The page is bundled with npm at build time; a Node.js that came with its own
# npm (as from a vendor's package) is kept, Debian's pair is added otherwise.
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
if [ "${1:-}" = bench ]; then
  packages+=(openmpt123 xmp pulseaudio pulseaudio-utils libasound2-plugins less
             tecnoballz-data pachi-data pingus-data solarwolf)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
apt_wait=(-o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get "${apt_wait[@]}" update -qq </dev/null || true
"${sudo[@]}" apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
