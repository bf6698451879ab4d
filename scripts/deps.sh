#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
# Usage: scripts/deps.sh [extra packages...]   (apt-get as root, or through sudo)
set -euo pipefail

# The window: Qt 6 Widgets, its SVG icon plugin, and a font with Hangul for the captions.
# The tests validate the desktop entry, the AppStream data, the man pages and the
# completions of the three shells; gdb runs the command-line tool for the memory scan;
# a screen reader's view of the window runs on Xvfb with the AT-SPI registry.
packages=(g++ cmake ninja-build pkg-config libcli11-dev libgtest-dev libssl-dev
          qt6-base-dev libqt6svg6 fonts-nanum desktop-file-utils appstream mandoc zsh fish gdb
          xvfb xauth dbus at-spi2-core python3-gi gir1.2-atspi-2.0 "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Missing packages (${missing[*]}) and no way to install them: run as root or install sudo." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
