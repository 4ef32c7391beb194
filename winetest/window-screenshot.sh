#!/usr/bin/env bash
# Takes the README's picture of orvalin.exe: the program under Wine on a virtual X display
# (Xvfb), in a Wine virtual desktop that draws its frame, captured as PNG.
#   window-screenshot.sh ORVALIN_EXE OUTPUT.png
# Needs xvfb, x11-apps and imagemagick (scripts/setup-debian installs them).
set -euo pipefail
program=$(realpath "$1")
output=$(realpath "$2")
work=$(dirname "$program")/../wine/screenshot
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
display=:$((90 + RANDOM % 9))
ulimit -v 8000000

Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
stop() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
export DISPLAY=$display
sleep 2
# Every Wine call has the display: a prefix made without one keeps no display driver.
timeout -k 5 120 wine wineboot --init >"$work/wine.log" 2>&1
timeout -k 5 60 wineserver -w
timeout -k 5 60 wine explorer /desktop=Orvalin,1024x640 "$program" >>"$work/wine.log" 2>&1 &
sleep "${ORVALIN_SCREENSHOT_WAIT:-15}"
# The virtual desktop draws the frame; its plain background is trimmed away.
xwd -root -silent | convert xwd:- -trim +repage "$output"
echo "$output"
