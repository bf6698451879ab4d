#!/usr/bin/env bash
# Measures our hardware and portable paths against OpenSSL in the same runs, and the
# command-line tool against the CBC chain and `openssl enc` on a 64 MiB text, then
# prints the tables.
# Usage: scripts/bench.sh [seconds per benchmark, default 0.5]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh libbenchmark-dev libcli11-dev openssl time python3 util-linux age
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

min_time=${1:-0.5}
out=build/bench/results
mkdir -p "$out"
bench=build/bench/bench/memocrypt_bench
cli=build/bench/cli/memocrypt-cli

"$bench" --benchmark_min_time="$min_time" --benchmark_filter=-Scrypt --benchmark_format=json >"$out/hardware.json"
# AES on a CPU without AES-NI, ours (the vector permutes on SSSE3) against OpenSSL with
# AES-NI masked; then our plain C++ paths (AES bitsliced) against the same.
MEMOCRYPT_CPU=-aesni OPENSSL_ia32cap="~0x200000200000000" \
  "$bench" --benchmark_min_time="$min_time" --benchmark_filter='Aes|CBC' --benchmark_format=json >"$out/noaesni.json"
MEMOCRYPT_CPU=portable OPENSSL_ia32cap="~0x200000200000000" \
  "$bench" --benchmark_min_time="$min_time" --benchmark_filter=-Scrypt --benchmark_format=json >"$out/portable.json"
# ChaCha20-Poly1305 (and its two halves) on each path beside OpenSSL on the same CPU
# features: AVX-512 is the run above; for AVX2 both have AVX-512 masked (OpenSSL's F, VL
# and IFMA); for portable ours has every path masked and OpenSSL its SSSE3, AVX, AVX2,
# AVX-512, BMI, ADX, AES-NI and PCLMULQDQ code, which leaves its plain x86-64 code.
aead='ChaCha20|Poly1305'
MEMOCRYPT_CPU=-avx512 OPENSSL_ia32cap=":~0x80210000" \
  "$bench" --benchmark_min_time="$min_time" --benchmark_filter="$aead" --benchmark_format=json >"$out/aead_avx2.json"
MEMOCRYPT_CPU=portable OPENSSL_ia32cap="~0x1200020200000000:~0x80290128" \
  "$bench" --benchmark_min_time="$min_time" --benchmark_filter="$aead" --benchmark_format=json \
  >"$out/aead_portable.json"
# scrypt, logN 18, r 8, p 1 (age's default work factor): ours in memocrypt_bench and
# Python's hashlib.scrypt (OpenSSL's) timed inside the interpreter, alternately, five
# rounds.
: >"$out/scrypt.txt"
for round in 1 2 3 4 5; do
  "$bench" --benchmark_filter=Ours_Scrypt --benchmark_format=json |
    python3 -c 'import json, sys; print("ours", json.load(sys.stdin)["benchmarks"][0]["real_time"] / 1000)' \
    >>"$out/scrypt.txt"
  python3 -c 'import hashlib, time
t = time.perf_counter()
hashlib.scrypt(b"correct horse battery staple", salt=bytes(16), n=1 << 18, r=8, p=1, maxmem=1 << 30, dklen=32)
print("python", time.perf_counter() - t)' >>"$out/scrypt.txt"
done

# End to end: a 64 MiB text, ours and openssl alternately, seven rounds; wall time and
# peak RSS of each run. Encryption is one CBC chain, so its floor is the chain's own
# time, which `openssl speed` measures on 64 KiB blocks in the same rounds. Runs that
# write a file write a fresh one through the page cache (ours "> file", openssl
# "-out file"), the old file removed before the clock starts; "-o" adds our fsync and
# rename. The "1 core" rows run under `taskset -c 0`; BASELINE_CLI=path adds another
# build of memocrypt-cli (say, the one before a change) on one core too, and on the
# Hangul text's decrypt rows.
text=$out/text.txt
if [ ! -s "$text" ]; then
  # The last head closes the pipe early on purpose.
  (set +o pipefail; head -c 50000000 /dev/urandom | base64 -w 76 | head -c 67108864 >"$text")
fi
# The texts the program exists for: short lines mixing Hangul and ASCII, 64 MiB of UTF-8.
hangul=$out/hangul.txt
if [ ! -s "$hangul" ]; then
  python3 - "$hangul" <<'PY'
import random, sys
r, lines, size = random.Random(28), [], 0
while size < 64 << 20:
    words = []
    for _ in range(2 + r.randrange(8)):
        if r.randrange(3):
            words.append("".join(chr(0xAC00 + r.randrange(11172)) for _ in range(2 + r.randrange(3))))
        else:
            words.append("".join(chr(97 + r.randrange(26)) for _ in range(2 + r.randrange(6))))
    line = (" ".join(words) + "\n").encode()
    lines.append(line)
    size += len(line)
data = b"".join(lines)
open(sys.argv[1], "wb").write(data[: data.rfind(b"\n", 0, 64 << 20) + 1])
PY
fi
export MEMOCRYPT_BENCH_PASSWORD="correct horse battery staple"
key=$(printf %s "$MEMOCRYPT_BENCH_PASSWORD" | openssl dgst -sha256 -r | cut -c1-64)
iv=$(head -c 16 /dev/zero | openssl enc -aes-256-ecb -nopad -K "$key" | od -An -tx1 | tr -d ' \n')
"$cli" encrypt -q -i "$text" -o "$out/ours.b64" --password-env MEMOCRYPT_BENCH_PASSWORD
"$cli" decrypt -q -i "$out/ours.b64" -o "$out/ours.txt" --password-env MEMOCRYPT_BENCH_PASSWORD
cmp -s "$text" "$out/ours.txt" || { echo "memocrypt-cli did not give the text back" >&2; exit 1; }
openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$text" -out "$out/ssl.b64"
"$cli" encrypt -q -i "$hangul" -o "$out/hangul.b64" --password-env MEMOCRYPT_BENCH_PASSWORD
openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$hangul" -out "$out/hangul.ssl.b64"
# Both write one Base64 line of the same cipher text, up to openssl's padding block.
same=$(( ($(stat -c %s "$out/ours.b64") - 1) / 64 * 64 - 64 ))
cmp -s -n "$same" "$out/ours.b64" "$out/ssl.b64" ||
  { echo "memocrypt-cli and openssl disagree on the cipher text" >&2; exit 1; }

pass=(--password-env MEMOCRYPT_BENCH_PASSWORD)
file=$out/e2e.out
baseline=${BASELINE_CLI:-}
# name, output (file, null or -o), command...; the file is removed before the clock starts.
# The wall time is taken in nanoseconds around the run (time's %e has hundredths of a
# second only, and the decrypt runs take a few of them); time gives the peak RSS and
# the CPU time.
timed() {
  local name=$1 target=$2 start end
  shift 2
  rm -f "$file"
  start=$(date +%s%N)
  case $target in
    file) /usr/bin/time -f "%M %U %S" -o "$out/time.tmp" "$@" >"$file" ;;
    null) /usr/bin/time -f "%M %U %S" -o "$out/time.tmp" "$@" >/dev/null ;;
    -o) /usr/bin/time -f "%M %U %S" -o "$out/time.tmp" "$@" -o "$file" >/dev/null ;;
  esac
  end=$(date +%s%N)
  echo "$name $(( (end - start) / 1000 ))e-6 $(cat "$out/time.tmp")" >>"$out/e2e.txt"
}
# The chain: openssl speed's rate on 64 KiB blocks, as seconds for the 64 MiB text. By
# wall time (-elapsed), as the tools are timed; by default it counts CPU time, which
# on a busy machine is less than the wall time of the same work.
chain() {
  local rate
  rate=$(openssl speed -elapsed -seconds 1 -evp aes-256-cbc -bytes 65536 2>/dev/null |
         awk '/^AES-256-CBC/ {print $2}')
  rate=${rate%k}
  echo "chain_encrypt $(python3 -c "print(f'{67108864 / ($rate * 1000):.4f}')") 0 0 0" >>"$out/e2e.txt"
}
: >"$out/e2e.txt"
for round in 1 2 3 4 5 6 7; do
  chain
  timed ours_encrypt_file file "$cli" encrypt -q -i "$text" "${pass[@]}"
  timed openssl_encrypt_file file openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$text"
  timed ours_encrypt_file_hangul file "$cli" encrypt -q -i "$hangul" "${pass[@]}"
  timed openssl_encrypt_file_hangul file openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$hangul"
  timed ours_decrypt_file file "$cli" decrypt -q -i "$out/ours.b64" "${pass[@]}"
  timed openssl_decrypt_file file openssl enc -d -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$out/ssl.b64"
  timed ours_decrypt_file_hangul file "$cli" decrypt -q -i "$out/hangul.b64" "${pass[@]}"
  timed ours_decrypt_binary_hangul file "$cli" decrypt -q --binary -i "$out/hangul.b64" "${pass[@]}"
  timed openssl_decrypt_file_hangul file openssl enc -d -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A \
    -in "$out/hangul.ssl.b64"
  timed ours_encrypt_null null "$cli" encrypt -q -i "$text" "${pass[@]}"
  timed openssl_encrypt_null null openssl enc -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$text"
  timed ours_decrypt_null null "$cli" decrypt -q -i "$out/ours.b64" "${pass[@]}"
  timed openssl_decrypt_null null openssl enc -d -aes-256-cbc -nosalt -K "$key" -iv "$iv" -a -A -in "$out/ssl.b64"
  timed ours_encrypt_o -o "$cli" encrypt -q -i "$text" "${pass[@]}"
  timed ours_decrypt_o -o "$cli" decrypt -q -i "$out/ours.b64" "${pass[@]}"
  timed ours_encrypt_1core file taskset -c 0 "$cli" encrypt -q -i "$text" "${pass[@]}"
  timed ours_decrypt_1core file taskset -c 0 "$cli" decrypt -q -i "$out/ours.b64" "${pass[@]}"
  if [ -n "$baseline" ]; then
    timed baseline_encrypt_1core file taskset -c 0 "$baseline" encrypt -q -i "$text" "${pass[@]}"
    timed baseline_decrypt_1core file taskset -c 0 "$baseline" decrypt -q -i "$out/ours.b64" "${pass[@]}"
    timed baseline_decrypt_file_hangul file "$baseline" decrypt -q -i "$out/hangul.b64" "${pass[@]}"
    timed baseline_decrypt_binary_hangul file "$baseline" decrypt -q --binary -i "$out/hangul.b64" "${pass[@]}"
  fi
done
rm -f "$file"

# The line format on 100,000 of the Hangul lines: decrypt --lines checks every line as
# text, --binary checks none, so their ratio is the cost of the check; eleven rounds,
# alternately (BASELINE_CLI's decrypt --lines beside them).
lines100k=$out/lines100k.txt
head -n 100000 "$hangul" >"$lines100k"
"$cli" encrypt -q --lines -i "$lines100k" -o "$out/lines100k.b64" "${pass[@]}"
"$cli" decrypt -q --lines -i "$out/lines100k.b64" -o "$out/lines100k.out" "${pass[@]}"
cmp -s "$lines100k" "$out/lines100k.out" || { echo "decrypt --lines did not give the lines back" >&2; exit 1; }
for round in 1 2 3 4 5 6 7 8 9 10 11; do
  timed ours_decrypt_lines file "$cli" decrypt -q --lines -i "$out/lines100k.b64" "${pass[@]}"
  timed ours_decrypt_lines_binary file "$cli" decrypt -q --lines --binary -i "$out/lines100k.b64" "${pass[@]}"
  if [ -n "$baseline" ]; then
    timed baseline_decrypt_lines file "$baseline" decrypt -q --lines -i "$out/lines100k.b64" "${pass[@]}"
    timed baseline_decrypt_lines_binary file "$baseline" decrypt -q --lines --binary -i "$out/lines100k.b64" \
      "${pass[@]}"
  fi
done
rm -f "$file" "$out/lines100k.out"

# age texts of the same 64 MiB text, ours beside Debian's age, seven rounds, alternately.
# Decrypting, both read the same files, made here at logN 10 so that the payload, not
# scrypt, is timed (age reads the work factor from the file); age reads the passphrase
# only from a terminal, so timed_on_pty.py runs it on one and types it. Encrypting, age
# -p would always spend its own logN 18 in scrypt, so age encrypts to an X25519 recipient
# instead (one key agreement, then the same payload) and ours at logN 10. reencrypt is
# timed against decrypt and encrypt --age run one after the other on the old whole text;
# the peak RSS of runs at the default logN 18 (scrypt's own 128·r·N = 256 MiB) shows the
# memory beside scrypt's.
ageout=$out/age.out
age_pass=(--password-env MEMOCRYPT_BENCH_PASSWORD)
[ -s "$out/age-key.txt" ] || age-keygen -o "$out/age-key.txt" 2>/dev/null
recipient=$(age-keygen -y "$out/age-key.txt")
"$cli" encrypt -q --age --work-factor 10 -i "$text" -o "$out/ours.age" "${age_pass[@]}"
"$cli" encrypt -q --age --no-armor --work-factor 10 -i "$text" -o "$out/ours.bin.age" "${age_pass[@]}"
"$cli" encrypt -q --age -i "$text" -o "$out/ours18.age" "${age_pass[@]}"
for form in ours.age ours.bin.age; do
  rm -f "$ageout"
  python3 scripts/timed_on_pty.py "$MEMOCRYPT_BENCH_PASSWORD" age -d -o "$ageout" "$out/$form" >/dev/null
  cmp -s "$text" "$ageout" || { echo "age did not give the text back from $form" >&2; exit 1; }
done
on_pty() {
  local name=$1
  shift
  rm -f "$ageout"
  echo "$name $(python3 scripts/timed_on_pty.py "$MEMOCRYPT_BENCH_PASSWORD" "$@")" >>"$out/e2e.txt"
}
moved="$cli decrypt -q -i $out/ours.b64 ${age_pass[*]} >$out/moved.tmp &&
       $cli encrypt -q --age --work-factor 10 -i $out/moved.tmp ${age_pass[*]}"
for round in 1 2 3 4 5 6 7; do
  timed ours_age_decrypt file "$cli" decrypt -q -i "$out/ours.age" "${age_pass[@]}"
  on_pty age_decrypt age -d -o "$ageout" "$out/ours.age"
  timed ours_age_decrypt_binary file "$cli" decrypt -q -i "$out/ours.bin.age" "${age_pass[@]}"
  on_pty age_decrypt_binary age -d -o "$ageout" "$out/ours.bin.age"
  timed ours_age_encrypt file "$cli" encrypt -q --age --work-factor 10 -i "$text" "${age_pass[@]}"
  timed age_encrypt file age -e -a -r "$recipient" "$text"
  timed ours_age_encrypt_binary file "$cli" encrypt -q --age --no-armor --work-factor 10 -i "$text" "${age_pass[@]}"
  timed age_encrypt_binary file age -e -r "$recipient" "$text"
  timed cat_to_file file cat "$text"
  timed ours_reencrypt file "$cli" reencrypt -q --work-factor 10 -i "$out/ours.b64" "${age_pass[@]}" --same-password
  timed ours_decrypt_then_encrypt file bash -c "$moved"
  timed ours_age_encrypt_18 file "$cli" encrypt -q --age -i "$text" "${age_pass[@]}"
  timed ours_age_decrypt_18 file "$cli" decrypt -q -i "$out/ours18.age" "${age_pass[@]}"
done
rm -f "$file" "$ageout" "$out/moved.tmp"

python3 scripts/bench_table.py "$out"

# The text check on 64 MiB of Hangul lines, in UTF-8 and CP949, on both paths.
echo
build/bench/bench/textcheck_bench --benchmark_min_time="$min_time"
MEMOCRYPT_CPU=portable build/bench/bench/textcheck_bench --benchmark_min_time="$min_time"
