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
cmake --preset default "$@"
cmake --build --preset default
ctest --preset default
