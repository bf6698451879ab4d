#!/usr/bin/env bash
# The slow checks, left out of scripts/test.sh: peak memory of memocrypt-cli while it
# streams an input past 4 GiB through encrypt and decrypt, in both modes.
# MEMOCRYPT_MEMCHECK_MIB=600 scripts/memory-check.sh runs them on a smaller input.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset slow
