#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal of its own, types PASSPHRASE at each prompt that
asks for a passphrase, and prints what scripts/bench.sh records of a run: the wall time
in seconds, the peak RSS in KiB and the user and system CPU seconds. For age, which
reads a passphrase only from its terminal.

Usage: timed_on_pty.py PASSPHRASE COMMAND [ARGS...]"""
import os
import pty
import subprocess
import sys
import time


def main():
    passphrase, command = sys.argv[1].encode("utf-8") + b"\n", sys.argv[2:]
    master, slave = pty.openpty()
    start = time.perf_counter()
    # setsid -c makes the terminal the controlling one, which age opens.
    child = subprocess.Popen(["setsid", "-c"] + command, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    seen, answered = b"", 0
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:  # the terminal closes with the child
            break
        if not data:
            break
        seen += data
        while seen.lower().count(b"passphrase") > answered:
            os.write(master, passphrase)
            answered += 1
    os.close(master)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed: {seen.decode('utf-8', 'replace')}")
    print(f"{wall:.6f} {usage.ru_maxrss} {usage.ru_utime:.2f} {usage.ru_stime:.2f}")


main()
