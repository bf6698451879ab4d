#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60), starting from the seed corpus in fuzz/corpus. New inputs stay in
# build/fuzz/corpus; a crash leaves its input in build/fuzz and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
scripts/deps.sh clang libclang-rt-14-dev libcli11-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

for target in build/fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  seeds=fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/${name#fuzz_}
  mkdir -p "$work"
  echo "== $name for ${seconds}s"
  (cd build/fuzz && "../../$target" -max_total_time="$seconds" -print_final_stats=1 \
     "../../$work" "../../$seeds" 2>&1 | tail -n 12)
done
