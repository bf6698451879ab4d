#!/usr/bin/env bash
# Builds the browser page: build/web/memocrypt.html, one self-contained file with the
# wasm core inside, which works opened from disk and from any static host.
# Installs Debian's emscripten (and python3) when missing.
# Usage: scripts/web.sh [--installed] [out dir]   (--installed: install nothing, as in
# a package build, whose build dependencies are installed already; the out dir,
# relative to the top of the tree, is build/web by default)
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONDONTWRITEBYTECODE=1

if [ "${1:-}" = --installed ]; then
  shift
else
  scripts/deps.sh --build emscripten python3
fi
# Debian's emscripten finds its acorn module only here when Node.js is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

out=${1:-build/web}
# Configured once: ninja re-runs the configuration itself when a CMakeLists.txt
# changes, so a second call (the package after the page's tests) only checks.
if [ ! -f "$out/core/build.ninja" ]; then
  emcmake cmake -S web -B "$out/core" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$out/core"
# The encode table comes from this machine's glibc iconv (a few seconds): made once.
if [ ! -s "$out/cp949.js" ] || [ web/tools/cp949_table.py -nt "$out/cp949.js" ]; then
  /usr/bin/python3 web/tools/cp949_table.py "$out/cp949.js"
fi
# The page's messages, from the catalogue the window and the tool compile (a moment).
/usr/bin/python3 web/tools/messages_table.py "$out/messages.js" messages/common.def messages/age.def messages/page.def
/usr/bin/python3 web/tools/assemble.py "$out/memocrypt.html" "$out/core/memocrypt_core.js" "$out/cp949.js" \
  "$out/messages.js" app/unit1.ui
echo "built $out/memocrypt.html ($(du -k "$out/memocrypt.html" | cut -f1) KiB)"
