#!/usr/bin/env python3
"""Times the page on a 10 MB memo in headless Chromium, beside memocrypt-cli on the same
text: the four commands (and the page's time as a multiple of the tool's), the longest
frame the page drew while each ran, and typing and scrolling in the box that holds the
13.3 MB cipher line. Nothing is asserted.
Usage: bench_page.py [megabytes, default 10]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import browser

PASSWORD = "correct horse battery staple"

# Each command runs this many times, page and tool alike; the rows give the median (the
# machine is shared, and one run may meet another's build), and the longest frame of all.
RUNS = 5

# The page's time as a multiple of the tool's that each command should stay within.
TARGETS = {"whole-text encrypt": "≤ 8", "whole-text decrypt": "≤ 8", "lines encrypt": "≤ 4", "lines decrypt": "≤ 2"}


def memo(size):
    """Korean and ASCII lines with some empty ones, about size bytes of UTF-8."""
    lines, total, k = [], 0, 0
    while total < size:
        line = f"{k:07d} 메모 한 줄: the quick brown fox 다람쥐 헌 쳇바퀴에 타고파" if k % 7 else ""
        lines.append(line)
        total += len(line.encode("utf-8")) + 1
        k += 1
    return "\n".join(lines) + "\n"


# Watches the main thread while a command runs: the longest gap between two frames.
WATCH_FRAMES = """
  window.__longest = 0;
  let last = performance.now();
  const tick = (now) => { window.__longest = Math.max(window.__longest, now - last); last = now;
                          if (window.__watching) requestAnimationFrame(tick); };
  window.__watching = true;
  requestAnimationFrame(tick);"""

# A scroll of Memo2 (to the end of its text, or back to the start), or one keystroke
# at the end of its text, until the box has painted. A large text is scrolled in its
# view, where it cannot be typed into (null).
EDIT_TIMING = """
  const [what, done] = arguments;
  const box = memo.Memo2.large ? memo.Memo2.scroller : memo.Memo2.area;
  if (what === 'type' && memo.Memo2.large) return done(null);
  box.focus();
  const t0 = performance.now();
  if (what === 'type') {
    box.setRangeText('x', box.value.length, box.value.length, 'end');
  } else if (what === 'scroll-end') {
    box.scrollTop = box.scrollHeight; box.scrollLeft = box.scrollWidth;
  } else {
    box.scrollTop = 0; box.scrollLeft = 0;
  }
  void box.scrollWidth;  // the layout
  requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - t0)));"""


# The worker alone, without the boxes: the text's conversion, the core, and the new
# box text handed back, as one command does them.
WORKER_TIMING = """
  const [op, text, password, done] = arguments;
  const t0 = performance.now();
  run({op, codePage: 'UTF-8', text, target: '', password: new TextEncoder().encode(password)}).then(
    (reply) => done([performance.now() - t0, reply.error || null, reply.text]));"""


def worker_times(driver, text):
    rows = {}
    cipher = {}
    for label, op, source in [("whole-text encrypt", "encryptWhole", None), ("whole-text decrypt", "decryptWhole", "w"),
                              ("lines encrypt", "encryptLines", None), ("lines decrypt", "decryptLines", "l")]:
        ms, error, out = driver.execute_async_script(WORKER_TIMING, op, cipher.get(source, text), PASSWORD)
        assert error is None, error
        cipher["w" if op == "encryptWhole" else "l"] = out
        rows[label] = ms
    return rows


def timed_command(driver, page, button, passphrase=None):
    """A click's milliseconds until the command is done, and the longest frame meanwhile."""
    driver.execute_script(WATCH_FRAMES)
    ms = browser.timed_click(page, button, passphrase)
    driver.execute_script("window.__watching = false")
    return ms, driver.execute_script("return window.__longest")


def median_of(runs):
    """The median of (ms, longest frame) runs, with the longest frame of all."""
    return statistics.median(ms for ms, _ in runs), max(frame for _, frame in runs)


def page_times(text):
    driver = browser.start()
    driver.set_script_timeout(300)
    rows = {}
    try:
        page = browser.Page(driver)
        page.type("Edt_Password", PASSWORD)
        page.set_value("Memo1", text)
        driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
        runs = {"whole-text encrypt": [], "whole-text decrypt": []}
        for _ in range(RUNS):
            for label, button in [("whole-text encrypt", "Button1"), ("whole-text decrypt", "Button2")]:
                runs[label].append(timed_command(driver, page, button))
        rows.update((label, median_of(times)) for label, times in runs.items())
        assert page.value("Memo3") == text, "the page did not give the text back"
        # The long line in Memo2: typing at its end, scrolling to its end and back.
        for what in ("type", "scroll-end", "scroll-start"):
            times = [driver.execute_async_script(EDIT_TIMING, what) for _ in range(5)]
            if None not in times:
                rows[f"Memo2 {what} (slowest of 5)"] = (max(times), None)
        for label, button, clear in [("lines encrypt", "Button3", "Memo2"), ("lines decrypt", "Button4", "Memo3")]:
            times = []
            for _ in range(RUNS):
                page.set_value(clear, "")
                driver.execute_async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
                times.append(timed_command(driver, page, button, PASSWORD))
            rows[label] = median_of(times)
        expected = "".join(line + "\n" for line in text.split("\n") if line)
        assert page.value("Memo3") == expected, "the page did not give the lines back"
        # The worker alone, warm: the clicks above have grown the wasm heap already.
        work = worker_times(driver, text)
    finally:
        driver.quit()
    return rows, work


def cli_times(text):
    env = dict(os.environ, MEMO_PW=PASSWORD)
    rows = {}
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "memo.txt")
        with open(plain, "w", encoding="utf-8", newline="") as f:
            f.write(text.replace("\n", "\r\n"))
        for label, args, source, target in [
            ("whole-text encrypt", ["encrypt"], plain, "whole.b64"),
            ("whole-text decrypt", ["decrypt"], "whole.b64", "whole.txt"),
            ("lines encrypt", ["encrypt", "--lines"], plain, "lines.b64"),
            ("lines decrypt", ["decrypt", "--lines"], "lines.b64", "lines.txt"),
        ]:
            times = []
            for _ in range(RUNS):
                start = time.perf_counter()
                subprocess.run([browser.CLI, *args, "-q", "--password-env", "MEMO_PW", "-i",
                                os.path.join(tmp, source), "-o", os.path.join(tmp, target)], env=env, check=True)
                times.append((time.perf_counter() - start) * 1000)
            rows[label] = statistics.median(times)
    return rows


def main():
    megabytes = float(sys.argv[1]) if len(sys.argv) > 1 else 10
    text = memo(int(megabytes * 1_000_000))
    print(f"memo: {len(text.encode('utf-8')):,} bytes of UTF-8, {text.count(chr(10)):,} lines")
    page, work = page_times(text)
    cli = cli_times(text)
    print(f"page: click to result painted; worker: the same command without the boxes; median of {RUNS} runs")
    print(f"{'':34}{'page ms':>10}{'longest frame':>15}{'worker ms':>11}{'memocrypt-cli':>15}"
          f"{'page ÷ tool':>13}{'target':>8}")
    for label, (ms, frame) in page.items():
        cells = [f"{frame:.0f}" if frame is not None else "-", f"{work[label]:.0f}" if label in work else "-",
                 f"{cli[label]:.0f}" if label in cli else "-",
                 f"{ms / cli[label]:.1f}" if label in cli else "-", TARGETS.get(label, "")]
        print(f"{label:34}{ms:>10.0f}{cells[0]:>15}{cells[1]:>11}{cells[2]:>15}{cells[3]:>13}{cells[4]:>8}")

if __name__ == "__main__":
    main()
