#!/usr/bin/env bash
# Measures our hardware and portable paths against OpenSSL in the same runs, and the
# command-line tool against `openssl enc` on a 64 MiB text, then prints one table.
# Usage: scripts/bench.sh [seconds per benchmark, default 0.5]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libbenchmark-dev libcli11-dev openssl time python3
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

min_time=${1:-0.5}
out=build/bench/results
mkdir -p "$out"
bench=build/bench/bench/memocrypt_bench
cli=build/bench/cli/memocrypt-cli

"$bench" --benchmark_min_time="$min_time" --benchmark_format=json >"$out/hardware.json"
# The portable AES against OpenSSL with AES-NI masked, as both run on a CPU without it.
MEMOCRYPT_CPU=portable OPENSSL_ia32cap="~0x200000200000000" \
  "$bench" --benchmark_min_time="$min_time" --benchmark_format=json >"$out/portable.json"

# End to end: a 64 MiB text, ours and openssl alternately, wall time and peak RSS. The
# timed runs write to /dev/null, so that the machine's cost of fresh output pages
# (large and erratic on virtual machines) does not drown the tools' own; one more run
# of each writes a file and checks the round trip.
text=$out/text.txt
if [ ! -s "$text" ]; then
  # The last head closes the pipe early on purpose.
  (set +o pipefail; head -c 50000000 /dev/urandom | base64 -w 76 | head -c 67108864 >"$text")
fi
export MEMOCRYPT_BENCH_PASSWORD="correct horse battery staple"
key=$(printf %s "$MEMOCRYPT_BENCH_PASSWORD" | openssl dgst -sha256 -r | cut -c1-64)
iv=$(head -c 16 /dev/zero | openssl enc -aes-256-ecb -nopad -K "$key" | od -An -tx1 | tr -d ' \n')
"$cli" encrypt -q -i "$text" -o "$out/ours.b64" --password-env MEMOCRYPT_BENCH_PASSWORD
"$cli" decrypt -q -i "$out/ours.b64" -o "$out/ours.txt" --password-env MEMOCRYPT_BENCH_PASSWORD
cmp -s "$text" "$out/ours.txt" || { echo "memocrypt-cli did not give the text back" >&2; exit 1; }
openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$text" -out "$out/ssl.b64"

ours_enc=("$cli" encrypt -q -i "$text" --password-env MEMOCRYPT_BENCH_PASSWORD)
ours_dec=("$cli" decrypt -q -i "$out/ours.b64" --password-env MEMOCRYPT_BENCH_PASSWORD)
ssl_enc=(openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$text")
ssl_dec=(openssl enc -d -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$out/ssl.b64")
timed() { /usr/bin/time -f "%e %M" -o "$out/time.tmp" "$@" >/dev/null && cat "$out/time.tmp"; }
: >"$out/e2e.txt"
for round in 1 2 3 4 5 6 7; do
  echo "ours_encrypt $(timed "${ours_enc[@]}")" >>"$out/e2e.txt"
  echo "openssl_encrypt $(timed "${ssl_enc[@]}")" >>"$out/e2e.txt"
  echo "ours_decrypt $(timed "${ours_dec[@]}")" >>"$out/e2e.txt"
  echo "openssl_decrypt $(timed "${ssl_dec[@]}")" >>"$out/e2e.txt"
done

python3 scripts/bench_table.py "$out"
