#!/bin/sh
# Renews the pictures in docs/: each is a screenshot of vesk itself (or, for
# the logo, which stays up for a second only, of its art file shown the
# same way) in an 80 x 25 xterm on a virtual X display, with the keys typed
# that lead to that screen.  Needs the Debian packages xvfb, xterm,
# xdotool and imagemagick, and a built ./build/vesk.
#
#   tools/screens/shots.sh            # all pictures, about three minutes
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
VESK=$ROOT/build/vesk
OUT=$ROOT/docs
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
DISPLAY_NO=:$((70 + $$ % 20))
GEOMETRY=720x475+0+0

xterm_run() {  # command...
    DISPLAY=$DISPLAY_NO LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -fa 'DejaVu Sans Mono' -fs 11 \
        -geometry 80x25+0+0 -bg black -fg grey -b 0 -xrm 'XTerm*boldColors:true' -e "$@" &
    TERM_PID=$!
}

snap() {  # out.png
    DISPLAY=$DISPLAY_NO import -window root "$WORK/shot.png"
    convert "$WORK/shot.png" -crop $GEOMETRY +repage "$1"
    kill $TERM_PID 2>/dev/null || true
    sleep 0.3
}

# live NAME ARGS KEYS...: start vesk, wait for the menu, type the keys (a
# key "wait" gives a screen time to draw before the next key)
live() {
    name=$1 args=$2
    shift 2
    xterm_run sh -c "cd '$WORK' && '$VESK' --silent $args"
    sleep 6
    for k in "$@"; do
        if [ "$k" = wait ]; then
            sleep 4
        else
            DISPLAY=$DISPLAY_NO xdotool key "$k"
            sleep 0.4
        fi
    done
    sleep 3
    snap "$OUT/$name.png"
}

# art NAME FILE: an art file as the program sends it, code page 437 as UTF-8
art() {
    python3 - "$2" >"$WORK/art.txt" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read().split(b'\x1a')[0].decode('cp437')
# a reset leaves the terminal's own default colour, which a bold does not
# brighten: name light grey explicitly, so that bold makes it white
data = data.replace('\x1b[0m', '\x1b[0;37m').replace('\x1b[0;', '\x1b[0;37;')
sys.stdout.write('\x1b[?25l' + data.replace('\r\n', '\n').replace('\n', '\r\n'))
PY
    xterm_run sh -c "cat '$WORK/art.txt'; sleep 10"
    sleep 2
    snap "$OUT/$1.png"
}

Xvfb $DISPLAY_NO -screen 0 1000x600x24 >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$WORK"' EXIT
sleep 1

art logo "$ROOT/issues/01/logo.ans"
art logo_asc "$ROOT/issues/01/logo_asc.asc"
for variant in "" _asc; do
    args=$([ -n "$variant" ] && echo --ascii || true)
    live menu$variant "$args"
    live edit$variant "$args" Return
    live articles$variant "$args" Down Return
    live tutors$variant "$args" Down Down Return
    live article_hdr$variant "$args" Down Down Return wait Return
    live about$variant "$args" Down Down Down Return
    live help$variant "$args" h
done
