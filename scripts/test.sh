#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite.
# Usage: scripts/test.sh [cmake options...]   (passed to `cmake --preset default`; CI
# adds warnings as errors and the benchmarks, whose Google Benchmark is then installed)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh

extra=()
[[ "$*" == *MEMOCRYPT_BUILD_BENCH=ON* ]] && extra+=(libbenchmark-dev)
scripts/deps.sh "${extra[@]}"
# A tree configured with other options (another compiler, say) is configured afresh:
# on a compiler change CMake would wipe the cache itself and lose the preset's build
# type with it, leaving an unoptimised tree.
stamp=build/default/.test-options
fresh=()
if [ -f build/default/CMakeCache.txt ] && [ "$(cat "$stamp" 2>/dev/null)" != "$*" ]; then
  fresh=(--fresh)
fi
cmake --preset default "${fresh[@]}" "$@"
printf '%s' "$*" >"$stamp"
cmake --build --preset default
ctest --preset default
