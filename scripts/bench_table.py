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

ROWS = [  # label, benchmark suffix, target ratio
    ("AES-256 EncryptECB, one block", "AesEcbBlock", None),
    ("EncryptCBC, AES-256, 16 KiB", "EncryptCBC/16384", None),
    ("EncryptCBC, AES-256, 64 MiB", "EncryptCBC/67108864", 1.0),
    ("DecryptCBC, AES-256, 16 KiB", "DecryptCBC/16384", None),
    ("DecryptCBC, AES-256, 64 MiB", "DecryptCBC/67108864", 1.5),
    ("SHA-1, 64 MiB", "Sha1", 1.0),
    ("SHA-256, 64 MiB", "Sha256", 1.0),
    ("RC4, 64 MiB", "Rc4", 1.0),
    ("Base64 encode, 64 MiB", "Base64Encode", 2.0),
    ("Base64 decode, 64 MiB", "Base64Decode", 2.0),
]

print(f"| {'row':45} | path     | ours MB/s | OpenSSL MB/s | ratio | target |")
print(f"|{'-' * 47}|----------|-----------|--------------|-------|--------|")
for label, suffix, target in ROWS:
    for path, table in (("hardware", hw), ("portable", portable)):
        ours, ssl = table.get("Ours_" + suffix), table.get("OpenSsl_" + suffix)
        if ours is None or ssl is None:
            continue
        goal = target if path == "hardware" else (1.4 if suffix == "EncryptCBC/67108864" else None)
        goal_text = f"≥ {goal:.1f}" if goal else ""
        print(f"| {label:45} | {path:8} | {ours:9.0f} | {ssl:12.0f} | {ours / ssl:5.2f} | {goal_text:6} |")

runs = {}
for line in (out / "e2e.txt").read_text().split("\n"):
    if line.strip():
        name, seconds, kib = line.split()
        runs.setdefault(name, []).append((float(seconds), int(kib)))
print()
print("| end to end, 64 MiB text      | ours s | openssl s | time ratio | target | ours peak RSS | openssl peak RSS |")
print("|------------------------------|--------|-----------|------------|--------|---------------|------------------|")
for what, goal in (("encrypt", 0.33), ("decrypt", 0.25)):
    ours = runs[f"ours_{what}"]
    ssl = runs[f"openssl_{what}"]
    t_ours = statistics.median(s for s, _ in ours)
    t_ssl = statistics.median(s for s, _ in ssl)
    rss_ours = max(k for _, k in ours) / 1024
    rss_ssl = max(k for _, k in ssl) / 1024
    print(f"| memocrypt-cli {what:15} | {t_ours:6.3f} | {t_ssl:9.3f} | {t_ours / t_ssl:10.2f} | ≤ {goal:.2f} | "
          f"{rss_ours:9.1f} MiB | {rss_ssl:12.1f} MiB |")
