#!/usr/bin/env bash
# Builds every target, benchmarks included, with GCC and with Clang, warnings as errors
# (-Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast, from CMakeLists.txt).
# Usage: scripts/warnings.sh [gcc|clang]   (both when no compiler is named)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh clang libbenchmark-dev
compilers=("$@")
[ ${#compilers[@]} -gt 0 ] || compilers=(gcc clang)
for compiler in "${compilers[@]}"; do
  echo "== warnings as errors: $compiler"
  cmake --preset "warnings-$compiler" >/dev/null
  cmake --build --preset "warnings-$compiler"
done
