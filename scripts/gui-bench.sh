#!/usr/bin/env bash
# The window benchmark (bench/gui_bench), offscreen and under a real X server (Xvfb),
# where the desktop's costs of painting and fonts show. Each run prints its tables.
# Usage: scripts/gui-bench.sh [gui_bench arguments, e.g. "short 1000" or "click 10"]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh xvfb libbenchmark-dev
cmake -S . -B build/guibench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMEMOCRYPT_BUILD_BENCH=ON -DMEMOCRYPT_BUILD_TESTS=OFF >/dev/null
cmake --build build/guibench --target gui_bench >/dev/null
bench=build/guibench/bench/gui_bench

echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bench" "$@"

source scripts/xvfb.sh
start_xvfb 1280x1024
echo "== Xvfb"
QT_QPA_PLATFORM=xcb "$bench" "$@"
