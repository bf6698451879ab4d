#!/usr/bin/env python3
"""Measures the largest age work factor the page's memory holds, in headless Chromium
with a phone's screen and touch (390x844): an armor of a 1 MB text at each factor from
18 up, made by memocrypt-cli, is decrypted by the page's own worker, each in a fresh
one, with the page's limit lifted, so that the core itself meets what its memory
holds. Prints one line per factor (read, or the error and its text) and the largest
that reads, the figure the page's limit (kPageHighestWorkFactor in
web/page/worker_age.js) is set from.

Usage: work_factor_limit.py [highest factor to try, default 21]"""

import os
import subprocess
import sys
import time

import browser

PASSPHRASE = "limit probe"


def armor_at(factor, text):
    env = dict(os.environ, PW=PASSPHRASE, MEMOCRYPT_LANGUAGE="en")
    return subprocess.run([browser.CLI, "encrypt", "--age", "--work-factor", str(factor), "--password-env", "PW"],
                          input=text, capture_output=True, env=env, check=True).stdout.decode()


# In a fresh worker from the page's own source, its limit set to the format's highest.
DECRYPT = """
const [armor, done] = [arguments[0], arguments[arguments.length - 1]];
const source = document.getElementById('WorkerSource').textContent
  .replace(/const kPageHighestWorkFactor = \\d+;/, 'const kPageHighestWorkFactor = 22;');
const probe = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
probe.onmessage = (event) => {
  if (event.data.progress !== undefined) return;
  probe.terminate();
  done(event.data.error === undefined ? 'read' : 'error: ' + event.data.error);
};
probe.onerror = (event) => { probe.terminate(); done('worker failed: ' + event.message); };
probe.postMessage({op: 'decryptWhole', id: 1, language: 'en', codePage: 'UTF-8', text: armor,
                   password: new TextEncoder().encode(arguments[1])});
"""


def main(highest):
    text = ("a line of a text of a megabyte\n" * 34000).encode()
    driver = browser.start(390, 844, mobile=True)
    driver.set_script_timeout(600)
    largest = None
    try:
        browser.Page(driver)
        for factor in range(18, highest + 1):
            armor = armor_at(factor, text)
            started = time.monotonic()
            outcome = driver.execute_async_script(DECRYPT, armor, PASSPHRASE)
            print(f"work factor {factor} ({2 ** (factor + 10) >> 20} MiB): {outcome} "
                  f"in {time.monotonic() - started:.1f} s")
            if outcome == "read":
                largest = factor
            else:
                break
    finally:
        driver.quit()
    print(f"largest work factor the page's memory holds: {largest}")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 21)
