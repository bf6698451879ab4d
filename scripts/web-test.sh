#!/usr/bin/env bash
# Builds the browser page and memocrypt-cli, checks the core's wasm heap for secrets
# after each command (Node.js), runs the browser tests in headless Chromium against
# the tool and against Debian's age, and retakes the page's screenshots in
# build/web/screenshots (docs/page.png is the desktop one). Installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONDONTWRITEBYTECODE=1

scripts/deps.sh chromium chromium-driver python3-selenium
scripts/web.sh
. scripts/ccache.sh
[ -f build/default/build.ninja ] || cmake --preset default >/dev/null
cmake --build --preset default --target memocrypt-cli >/dev/null

# The text check's wasm SIMD path against its byte-wise one.
NODE_PATH=/usr/share/nodejs cmake --build build/web/core --target wasm_textcheck_test >/dev/null
node build/web/core/wasm_textcheck_test.js

cd tests/web
# The core alone in Node.js: no secret left in the wasm heap after a command.
node --test heap_wipe.test.js
# The core's new box texts show as the page showed them line by line before.
node --test box_text.test.js
# A fault anywhere in a long line decrypt, named and weighed at its line.
node --test line_check.test.js
# The page's message table and formatter, as the catalogue formats messages.
node --test messages.test.js
# Debian's python3, where python3-selenium is installed.
/usr/bin/python3 -m unittest -v test_page test_page_age test_network
/usr/bin/python3 screenshots.py ../../build/web/screenshots
/usr/bin/python3 screenshots_age.py ../../build/web/screenshots
