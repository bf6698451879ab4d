#!/usr/bin/env bash
# Installs the Debian packages the build and its tests need, if any is missing.
# Usage: scripts/deps.sh [--build] [extra packages...]   (apt-get as root, or through sudo)
# --build: only what a build without the tests needs (the package's build).
set -euo pipefail

# The programs: a compiler, CMake and Ninja, CLI11 for the tool, Qt 6 Widgets for the window,
# po4a for the Korean man pages.
build=(g++ cmake ninja-build libcli11-dev qt6-base-dev po4a)
# The tests: GoogleTest and OpenSSL as the reference; the window's SVG icon plugin and a
# font with Hangul for its captions; the validators of the desktop entry, the AppStream
# data, the man pages and the completions of the three shells; man-db and the locales'
# sources for man under a Korean locale; gdb for the memory scan; Xvfb and the AT-SPI
# registry for a screen reader's view of the window, and xdotool to press its keys there; Qt's own translations, for the
# Korean window's OK and Cancel; the published vectors of ChaCha20-Poly1305, HMAC, HKDF and scrypt,
# and valgrind for the constant-time check; the age tool, the peer the age format is tested against.
tests=(libgtest-dev libssl-dev libqt6svg6 fonts-nanum desktop-file-utils appstream mandoc man-db locales zsh
       fish gdb xvfb xauth dbus at-spi2-core python3-gi gir1.2-atspi-2.0 xdotool qt6-translations-l10n
       python3-cryptography-vectors valgrind age)

if [ "${1:-}" = --build ]; then
  shift
  packages=("${build[@]}" "$@")
else
  packages=("${build[@]}" "${tests[@]}" "$@")
fi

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
