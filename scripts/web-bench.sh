#!/usr/bin/env bash
# Times AES in the page's core, then the browser page on a 10 MB memo in headless
# Chromium beside memocrypt-cli on the same text (each command's time as a multiple of
# the tool's, against its target), and typing and scrolling in the box holding the
# 13.3 MB cipher line; then age on the page (the same memo at the page's work factor,
# its key derivation beside memocrypt-cli's) and the largest work factor the page's
# memory holds in Chromium on a phone's screen. MEMOCRYPT_PAGE names another build of
# the page to time.
# Usage: scripts/web-bench.sh [megabytes, default 10]
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONDONTWRITEBYTECODE=1

scripts/deps.sh chromium chromium-driver python3-selenium
scripts/web.sh >/dev/null
# AES-256 CBC in the page's core under Node.js: the constant-time path beside the lookup
# tables it replaced, in one run.
NODE_PATH=/usr/share/nodejs cmake --build build/web/core --target wasm_aes_bench >/dev/null
node build/web/core/wasm_aes_bench.js
[ -f build/default/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default --target memocrypt-cli >/dev/null
cd tests/web
/usr/bin/python3 bench_page.py "${1:-10}"
/usr/bin/python3 bench_page_age.py "${1:-10}"
/usr/bin/python3 work_factor_limit.py
