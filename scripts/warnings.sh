#!/usr/bin/env bash
# Builds every target, benchmarks included, with GCC and with Clang, warnings as errors
# (-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast, from CMakeLists.txt).
# Usage: scripts/warnings.sh [gcc|clang]   (both when no compiler is named)
# CI does not run it: its GCC tree and its sanitizer tree (Clang) build with the same
# warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh

scripts/deps.sh clang libbenchmark-dev
compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=(gcc clang)
for compiler in "${compilers[@]}"; do
  echo "== warnings as errors: $compiler"
  cmake --preset "warnings-$compiler" >/dev/null
  cmake --build --preset "warnings-$compiler"
done
