#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60), as many at once as there are cores, starting from the seed corpus in
# fuzz/corpus. New inputs stay in build/fuzz/corpus; each target's output is in
# build/fuzz/<target>.log; a crash leaves its input in build/fuzz and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache.sh

seconds=${1:-60}
scripts/deps.sh clang libclang-rt-14-dev libcli11-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# One target per core at a time; each prints its summary when it ends.
jobs=$(nproc)
fuzz_one() {
  local name seeds work status=0
  name=$(basename "$1")
  seeds=fuzz/corpus/${name#fuzz_}
  work=build/fuzz/corpus/${name#fuzz_}
  mkdir -p "$work"
  (cd build/fuzz && "../../$1" -max_total_time="$seconds" -print_final_stats=1 \
     "../../$work" "../../$seeds" >"$name.log" 2>&1) || status=$?
  # One write, so that the summaries of two targets do not interleave.
  printf '== %s for %ss\n%s\n' "$name" "$seconds" "$(tail -n 12 "build/fuzz/$name.log")"
  return "$status"
}

failed=0
running=0
for target in build/fuzz/fuzz/fuzz_*; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
