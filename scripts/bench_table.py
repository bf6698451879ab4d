#!/usr/bin/env python3
"""Prints the benchmark table of scripts/bench.sh: our MB/s, OpenSSL's, the ratio and the target."""
import json
import statistics
import sys
from pathlib import Path

out = Path(sys.argv[1])


def rates(name):
    data = json.loads((out / name).read_text())
    return {b["name"]: b["bytes_per_second"] / 1e6 for b in data["benchmarks"] if "bytes_per_second" in b}


hw, portable = rates("hardware.json"), rates("portable.json")
noaesni = rates("noaesni.json") if (out / "noaesni.json").exists() else {}
aead_avx2 = rates("aead_avx2.json") if (out / "aead_avx2.json").exists() else {}
aead_portable = rates("aead_portable.json") if (out / "aead_portable.json").exists() else {}

ROWS = [  # label, benchmark suffix, target ratio on the hardware paths
    ("AES-256 EncryptECB, one block", "AesEcbBlock", None),
    ("EncryptCBC, AES-256, 16 KiB", "EncryptCBC/16384", None),
    ("EncryptCBC, AES-256, 64 MiB", "EncryptCBC/67108864", 1.0),
    ("DecryptCBC, AES-256, 16 KiB", "DecryptCBC/16384", None),
    ("DecryptCBC, AES-256, 64 MiB", "DecryptCBC/67108864", 3.0),
    ("SHA-1, 64 MiB", "Sha1", 1.0),
    ("SHA-256, 64 MiB", "Sha256", 1.0),
    ("RC4, 64 MiB", "Rc4", 1.0),
    ("Base64 encode, 64 MiB", "Base64Encode", 2.0),
    ("Base64 decode, 64 MiB", "Base64Decode", 2.0),
]

print(f"| {'row':45} | path      | ours MB/s | OpenSSL MB/s | ratio | target |")
print(f"|{'-' * 47}|-----------|-----------|--------------|-------|--------|")
for label, suffix, target in ROWS:
    # "no AES-NI": the constant-time AES of a CPU without it (SSSE3), at least OpenSSL's
    # both ways; "portable": our plain C++, AES bitsliced.
    for path, table in (("hardware", hw), ("no AES-NI", noaesni), ("portable", portable)):
        ours, ssl = table.get("Ours_" + suffix), table.get("OpenSsl_" + suffix)
        if ours is None or ssl is None or (path == "no AES-NI" and "Aes" not in suffix and "CBC" not in suffix):
            continue
        goal = target if path == "hardware" else (1.0 if path == "no AES-NI" and "CBC/67108864" in suffix else None)
        goal_text = f"≥ {goal:.1f}" if goal else ""
        print(f"| {label:45} | {path:9} | {ours:9.0f} | {ssl:12.0f} | {ours / ssl:5.2f} | {goal_text:6} |")


# ChaCha20-Poly1305 on each path, OpenSSL on the same CPU features (scripts/bench.sh).
AEAD = [  # label, benchmark suffix, target ratio
    ("ChaCha20-Poly1305 seal, 16 KiB", "ChaCha20Poly1305Seal/16384", 0.9),
    ("ChaCha20-Poly1305 seal, 64 KiB", "ChaCha20Poly1305Seal/65536", 0.9),
    ("ChaCha20-Poly1305 open, 16 KiB", "ChaCha20Poly1305Open/16384", 0.9),
    ("ChaCha20-Poly1305 open, 64 KiB", "ChaCha20Poly1305Open/65536", 0.9),
    ("ChaCha20 alone, 64 KiB", "ChaCha20", None),
    ("Poly1305 alone, 64 KiB", "Poly1305", None),
]
print()
print(f"| {'row':45} | path     | ours MB/s | OpenSSL MB/s | ratio | target |")
print(f"|{'-' * 47}|----------|-----------|--------------|-------|--------|")
for label, suffix, target in AEAD:
    for path, table in (("AVX-512", hw), ("AVX2", aead_avx2), ("portable", aead_portable)):
        ours, ssl = table.get("Ours_" + suffix), table.get("OpenSsl_" + suffix)
        if ours is None or ssl is None:
            continue
        goal_text = f"≥ {target:.1f}" if target else ""
        print(f"| {label:45} | {path:8} | {ours:9.0f} | {ssl:12.0f} | {ours / ssl:5.2f} | {goal_text:6} |")

scrypt_file = out / "scrypt.txt"
if scrypt_file.exists():
    times = {}
    for line in scrypt_file.read_text().split("\n"):
        if line.strip():
            who, seconds = line.split()
            times.setdefault(who, []).append(float(seconds))
    ours, theirs = statistics.median(times["ours"]), statistics.median(times["python"])
    print()
    print("| scrypt, logN 18, r 8, p 1 (256 MiB) | ours s | hashlib.scrypt s | ratio | target |")
    print("|-------------------------------------|--------|------------------|-------|--------|")
    print(f"| median of five rounds, alternately   | {ours:6.3f} | {theirs:16.3f} | {ours / theirs:5.2f} | ≤ 0.8  |")

runs = {}
for line in (out / "e2e.txt").read_text().split("\n"):
    if line.strip():
        name, seconds, kib, user, system = line.split()
        runs.setdefault(name, []).append((float(seconds), int(kib), float(user) + float(system)))


def median(name):
    return statistics.median(r[0] for r in runs[name]) if name in runs else None


def cpu(name):
    return statistics.median(r[2] for r in runs[name])


def rss(name):
    return f"{max(r[1] for r in runs[name]) / 1024:.1f} MiB" if name in runs and runs[name][0][1] else ""


# row label, ours, peer, peer's label, target for ours / peer
E2E = [
    ("encrypt to a file", "ours_encrypt_file", "chain_encrypt", "CBC chain", "≤ 1.3"),
    ("encrypt to a file", "ours_encrypt_file", "openssl_encrypt_file", "openssl enc", ""),
    ("encrypt to a file, Hangul text", "ours_encrypt_file_hangul", "chain_encrypt", "CBC chain", "≤ 1.3"),
    ("encrypt to a file, Hangul text", "ours_encrypt_file_hangul", "openssl_encrypt_file_hangul", "openssl enc", ""),
    ("decrypt to a file", "ours_decrypt_file", "openssl_decrypt_file", "openssl enc -d", "≤ 0.2"),
    ("decrypt to a file, Hangul text", "ours_decrypt_file_hangul", "openssl_decrypt_file_hangul", "openssl enc -d",
     "≤ 0.25"),
    ("decrypt to a file, Hangul text", "ours_decrypt_file_hangul", "ours_decrypt_binary_hangul", "ours, --binary",
     "≤ 1.2"),
    ("encrypt to /dev/null", "ours_encrypt_null", "chain_encrypt", "CBC chain", ""),
    ("encrypt to /dev/null", "ours_encrypt_null", "openssl_encrypt_null", "openssl enc", "≤ 0.33"),
    ("decrypt to /dev/null", "ours_decrypt_null", "openssl_decrypt_null", "openssl enc -d", "≤ 0.25"),
    ("encrypt -o (fsync, rename)", "ours_encrypt_o", "chain_encrypt", "CBC chain", ""),
    ("decrypt -o (fsync, rename)", "ours_decrypt_o", "openssl_decrypt_file", "openssl enc -d", ""),
    ("encrypt to a file, 1 core", "ours_encrypt_1core", "baseline_encrypt_1core", "baseline, 1 core", "≤ 1.05"),
    ("decrypt to a file, 1 core", "ours_decrypt_1core", "baseline_decrypt_1core", "baseline, 1 core", ""),
    ("encrypt to a file, 1 core", "ours_encrypt_1core", "ours_encrypt_file", "ours, 2 cores", ""),
    ("baseline: decrypt, Hangul text", "baseline_decrypt_file_hangul", "openssl_decrypt_file_hangul",
     "openssl enc -d", ""),
    ("baseline: decrypt, Hangul text", "baseline_decrypt_file_hangul", "baseline_decrypt_binary_hangul",
     "its --binary", ""),
]


def against(heading, rows):
    """One table of runs, each against its peer."""
    print()
    print(f"| {heading:28} | ours s | ours CPU s | against          | its s | ratio | target | "
          "ours peak RSS | its peak RSS |")
    print("|------------------------------|--------|------------|------------------|-------|-------|--------|"
          "---------------|--------------|")
    for label, ours, peer, peer_label, target in rows:
        t_ours, t_peer = median(ours), median(peer)
        if t_ours is None or t_peer is None:
            continue
        print(f"| {label:28} | {t_ours:6.3f} | {cpu(ours):10.3f} | {peer_label:16} | {t_peer:5.3f} | "
              f"{t_ours / t_peer:5.2f} | {target:6} | {rss(ours):>13} | {rss(peer):>12} |")


# Wall time decides; the CPU time (user + system, both threads) shows the work done.
against("end to end, 64 MiB text", E2E)


# The line format on 100,000 Hangul lines: the text check's cost, as decrypt --lines
# against its own --binary, which checks nothing.
against("decrypt --lines, 100,000 lines", [
    ("decrypt --lines", "ours_decrypt_lines", "ours_decrypt_lines_binary", "ours, --binary", "≤ 1.3"),
    ("baseline: decrypt --lines", "baseline_decrypt_lines", "baseline_decrypt_lines_binary", "its --binary", ""),
    ("decrypt --lines", "ours_decrypt_lines", "baseline_decrypt_lines", "baseline", ""),
])


# age texts of the same 64 MiB text (scripts/bench.sh): ours against Debian's age, and
# reencrypt against decrypt and encrypt --age one after the other.
AGE = [  # label, ours, peer, peer's label, target
    ("decrypt, armored, logN 10", "ours_age_decrypt", "age_decrypt", "age -d (pty)", "≤ 0.33"),
    ("decrypt, binary, logN 10", "ours_age_decrypt_binary", "age_decrypt_binary", "age -d (pty)", "≤ 0.5"),
    ("encrypt --age, armored", "ours_age_encrypt", "age_encrypt", "age -e -a -r", "≤ 0.33"),
    ("encrypt --age --no-armor", "ours_age_encrypt_binary", "age_encrypt_binary", "age -e -r", "≤ 0.5"),
    ("reencrypt, whole text", "ours_reencrypt", "ours_decrypt_then_encrypt", "decrypt; encrypt", "≤ 1.5"),
    # The floor of any tool that writes 64 MiB to a fresh file: a plain copy.
    ("cat to a file (the copy)", "cat_to_file", "age_encrypt_binary", "age -e -r", ""),
]
if "ours_age_decrypt" in runs:
    against("age, 64 MiB text", AGE)
    # Peak memory beside scrypt's own 128 * r * N bytes: 1 MiB at logN 10, 256 MiB at 18.
    print()
    print("| age run, 64 MiB text, to a file | logN | peak RSS | scrypt's | beside it | target |")
    print("|---------------------------------|------|----------|----------|-----------|--------|")
    for label, name, log_n in (("decrypt, armored", "ours_age_decrypt", 10),
                               ("decrypt, binary", "ours_age_decrypt_binary", 10),
                               ("encrypt --age", "ours_age_encrypt", 10),
                               ("encrypt --age --no-armor", "ours_age_encrypt_binary", 10),
                               ("reencrypt", "ours_reencrypt", 10),
                               ("encrypt --age", "ours_age_encrypt_18", 18),
                               ("decrypt, armored", "ours_age_decrypt_18", 18)):
        if name not in runs:
            continue
        peak = max(r[1] for r in runs[name]) / 1024
        scrypt = 128 * 8 * (1 << log_n) / (1 << 20)
        print(f"| {label:31} | {log_n:4} | {peak:4.1f} MiB | {scrypt:4.0f} MiB | {peak - scrypt:5.1f} MiB | ≤ 16   |")
