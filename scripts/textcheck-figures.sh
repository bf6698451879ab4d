#!/usr/bin/env bash
# The text check's figures: real texts with form feeds, escapes, backspaces, ^Z, NEL and
# other controls decrypted with their own password (none may be refused), and the share
# of wrong passwords caught at 8 to 64 bytes in UTF-8 and CP949, beside validity alone
# and the earlier rule; then the share of wrong passwords that get the other reading's
# hint ("it reads as CP949"), and real CP949 texts under Hangul passwords that must get
# it. Exit status 1 when a real text is refused or misses the hint.
# Usage: scripts/textcheck-figures.sh [wrong passwords per length, default 100000]
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench --target textcheck_figures >/dev/null
build/bench/bench/textcheck_figures "${1:-100000}"
