#!/usr/bin/env bash
# Takes the pictures of the window's menu, its About box, the passphrase prompt with
# its eye, and the empty window with its boxes' names, in English and Korean, at 100 %
# and 200 %, into docs/ (window-menu-en-100.png, window-about-ko-200.png, ...).
# Usage: scripts/menu-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb x11-utils imagemagick xdotool
cmake --build --preset default --target memocrypt

source scripts/xvfb.sh
start_xvfb 1920x1080
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_CONFIG_HOME="$xvfb_dir/config"
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; stop_xvfb' EXIT

# Starts the window in language at scale, with the focus in it.
start() { start_window MEMOCRYPT_LANGUAGE="$1" QT_SCALE_FACTOR="$2"; }
stop() { stop_window; }
# F10 and the n-th item of the menu.
item() {
  xdotool key --delay 80 F10
  sleep 0.5
  for _ in $(seq "$1"); do xdotool key --delay 60 Down; done
  xdotool key Return
  sleep 1
}
# The window with its open menus, whole: the screen, less the empty (black) screen
# around them.
shot() { import -window root png:- | convert - -bordercolor black -border 1 -trim +repage "$1"; }
# The dialog titled $1.
dialog() { import -window "$(xdotool search --sync --name "^$1\$" | tail -1)" "$2"; }

for language in en ko; do
  for scale in 1 2; do
    suffix="$language-$((scale * 100))"
    start "$language" "$scale"
    item 6  # Clear all: the empty boxes show their names
    shot "docs/window-empty-$suffix.png"
    # The menu, with the clipboard's choice open.
    xdotool key --delay 80 F10
    sleep 0.5
    for _ in $(seq 8); do xdotool key --delay 60 Down; done
    xdotool key Right
    sleep 0.7
    shot "docs/window-menu-$suffix.png"
    xdotool key Escape Escape
    item 10  # About
    if [ "$language" = en ]; then dialog "About memocrypt" "docs/window-about-$suffix.png"
    else dialog "memocrypt 정보" "docs/window-about-$suffix.png"; fi
    xdotool key Return
    stop
    start "$language" "$scale"
    xdotool key --delay 60 Tab Tab Tab Tab Tab Tab space
    sleep 1
    xdotool type --delay 50 secret
    dialog Passphrase "docs/window-prompt-$suffix.png"
    xdotool key Escape
    stop
  done
done
echo "Wrote docs/window-{empty,menu,about,prompt}-{en,ko}-{100,200}.png"
