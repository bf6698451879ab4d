#!/usr/bin/env bash
# Builds memocrypt and opens its window. The command-line tool is built beside it:
# without a display the window says so and points to memocrypt-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset default
cmake --build --preset default --target memocrypt memocrypt-cli
exec build/default/app/memocrypt "$@"
