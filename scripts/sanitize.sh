#!/usr/bin/env bash
# Builds every target with Clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs the suite (the window's tests offscreen), leak checks
# included. The packaging checks run in the default tree only: they test files.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh

scripts/deps.sh clang libclang-rt-14-dev libbenchmark-dev
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
