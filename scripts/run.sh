#!/usr/bin/env bash
# Builds memocrypt and runs it. Until the window lands this runs every algorithm's
# self-test and prints the result.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default
cmake --build --preset default --target memocrypt-selftest
exec build/default/cli/memocrypt-selftest "$@"
