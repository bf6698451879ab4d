#!/usr/bin/env python3
"""Times age on the page in headless Chromium: a 10 MB memo encrypted as an age text
and decrypted again, click to result, at the page's work factor 18; the key derivation
inside those clicks (from the worker's first progress to its last); and beside them,
in the same run, memocrypt-cli deriving the same key natively (a decrypt of an age text
of one byte, the best of three) and encrypting and decrypting the same memo. Nothing is
asserted.
Usage: bench_page_age.py [megabytes, default 10]"""

import os
import subprocess
import sys
import tempfile
import time

import bench_page
import browser

PASSPHRASE = "correct horse battery staple"

# The key derivation's span inside a command: the page's progress handler, wrapped.
WATCH_DERIVATION = """
  window.__derivation = [];
  if (!window.__shown) {
    window.__shown = showProgress;
    showProgress = (fraction) => {
      if (fraction === 0 || fraction === 1) window.__derivation.push(performance.now());
      window.__shown(fraction);
    };
  }"""


def page_times(text):
    driver = browser.start()
    driver.set_script_timeout(300)
    rows = {}
    try:
        page = browser.Page(driver)
        driver.execute_script("localStorage.clear()")
        page = browser.Page(driver)
        page.d.execute_script("const s = document.getElementById('Format'); s.value = 'age';"
                              "s.dispatchEvent(new Event('change'))")
        page.type("Edt_Password", PASSPHRASE)
        page.set_value("Memo1", text)
        driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        for label, button in [("age encrypt", "Button1"), ("age decrypt", "Button2")]:
            driver.execute_script(WATCH_DERIVATION)
            ms, frame = bench_page.timed_command(driver, page, button)
            marks = driver.execute_script("return window.__derivation")
            rows[label] = (ms, frame, marks[-1] - marks[0] if len(marks) >= 2 else None)
        assert page.value("Memo3") == text, "the page did not give the text back"
    finally:
        driver.quit()
    return rows


def cli_run(args, source, target, env):
    start = time.perf_counter()
    subprocess.run([browser.CLI, *args, "-q", "--password-env", "PW", "-i", source, "-o", target], env=env, check=True)
    return (time.perf_counter() - start) * 1000


def cli_times(text):
    env = dict(os.environ, PW=PASSPHRASE)
    rows = {}
    with tempfile.TemporaryDirectory() as tmp:
        path = lambda name: os.path.join(tmp, name)  # noqa: E731
        with open(path("memo.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        with open(path("one.txt"), "w") as f:
            f.write("x")
        cli_run(["encrypt", "--age"], path("one.txt"), path("one.age"), env)
        rows["key derivation"] = min(cli_run(["decrypt"], path("one.age"), path("one.out"), env) for _ in range(3))
        rows["age encrypt"] = cli_run(["encrypt", "--age"], path("memo.txt"), path("memo.age"), env)
        rows["age decrypt"] = cli_run(["decrypt"], path("memo.age"), path("memo.out"), env)
    return rows


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 10
    text = bench_page.memo(int(megabytes * 1_000_000))
    print(f"memo: {len(text.encode('utf-8')):,} bytes of UTF-8, work factor 18 (256 MiB)")
    page = page_times(text)
    cli = cli_times(text)
    print(f"{'':20}{'page ms':>10}{'longest frame':>15}{'derivation ms':>15}{'memocrypt-cli':>15}"
          f"{'derivation / native':>21}")
    for label, (ms, frame, derivation) in page.items():
        ratio = f"{derivation / cli['key derivation']:.2f}" if derivation is not None else "-"
        cells = [f"{frame:.0f}", f"{derivation:.0f}" if derivation is not None else "-", f"{cli[label]:.0f}", ratio]
        print(f"{label:20}{ms:>10.0f}{cells[0]:>15}{cells[1]:>15}{cells[2]:>15}{cells[3]:>21}")
    print(f"{'native derivation':20}{'':>10}{'':>15}{'':>15}{cli['key derivation']:>15.0f}"
          "   (memocrypt-cli decrypting 1 byte, best of 3)")


if __name__ == "__main__":
    main()
