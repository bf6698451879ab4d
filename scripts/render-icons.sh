#!/usr/bin/env bash
# Renders the program's SVG icon to the PNG sizes of the hicolor icon theme, into
# data/icons/<size>.png. Run it after changing app/memocrypt.svg and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh librsvg2-bin
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --output "data/icons/$size.png" app/memocrypt.svg
done
echo "Wrote data/icons/*.png"
