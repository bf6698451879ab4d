#!/usr/bin/env bash
# Takes docs/window.png: the program on a virtual X display, as it starts, with its
# sample text. Usage: scripts/screenshot.sh [output.png]
# SCREEN_SIZE sets the display (default 1280x800); Qt's QT_SCALE_FACTOR passes through,
# e.g. SCREEN_SIZE=1920x1080 QT_SCALE_FACTOR=2 scripts/screenshot.sh /tmp/window-2x.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}

scripts/deps.sh xvfb x11-utils imagemagick
cmake --preset default >/dev/null
cmake --build --preset default --target memocrypt

source scripts/xvfb.sh
start_xvfb "${SCREEN_SIZE:-1280x800}"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# The window as it first starts, whatever this user has chosen in it before.
export XDG_CONFIG_HOME="$xvfb_dir/config"

build/default/app/memocrypt &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true; stop_xvfb' EXIT
for _ in $(seq 100); do
  xwininfo -name Form1 >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1  # let the first paint finish

mkdir -p "$(dirname "$out")"
import -window Form1 "$out"
echo "Wrote $out"
