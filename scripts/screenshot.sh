#!/usr/bin/env bash
# Takes docs/window.png: the program on a virtual X display, as it starts, with its
# sample text. With --korean, docs/window-ko.png instead: the window in Korean
# (MEMOCRYPT_LANGUAGE=ko) after its first command has encrypted the sample text, so
# the status line speaks too.
# Usage: scripts/screenshot.sh [--korean] [output.png]
# SCREEN_SIZE sets the display (default 1280x800); Qt's QT_SCALE_FACTOR passes through,
# e.g. SCREEN_SIZE=1920x1080 QT_SCALE_FACTOR=2 scripts/screenshot.sh /tmp/window-2x.png
set -euo pipefail
cd "$(dirname "$0")/.."
korean=''
if [ "${1:-}" = --korean ]; then
  korean=1
  shift
fi
out=${1:-docs/window${korean:+-ko}.png}

scripts/deps.sh xvfb x11-utils imagemagick ${korean:+xdotool}
cmake --preset default >/dev/null
cmake --build --preset default --target memocrypt

source scripts/xvfb.sh
start_xvfb "${SCREEN_SIZE:-1280x800}"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# The window as it first starts, whatever this user has chosen in it before, in English
# or in Korean whatever the locale.
export XDG_CONFIG_HOME="$xvfb_dir/config"
export MEMOCRYPT_LANGUAGE=${korean:+ko}
MEMOCRYPT_LANGUAGE=${MEMOCRYPT_LANGUAGE:-en}

build/default/app/memocrypt &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true; stop_xvfb' EXIT
for _ in $(seq 100); do
  xwininfo -name Form1 >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1  # let the first paint finish

if [ -n "$korean" ]; then
  # From the plain text, where the focus starts: Tab to the password, type one, Tab to
  # "Memo 전체 Encrypt" and press it.
  window=$(xdotool search --name '^Form1$' | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --delay 50 Tab Tab Tab
  xdotool type --delay 50 secret
  xdotool key --delay 50 Tab space
  sleep 1
fi

mkdir -p "$(dirname "$out")"
import -window Form1 "$out"
echo "Wrote $out"
