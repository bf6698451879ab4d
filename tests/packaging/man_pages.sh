#!/usr/bin/env bash
# The man pages render without a warning in groff, as man renders them on a terminal
# (UTF-8 input through preconv, the utf8 device, which has the Hangul the Korean pages
# and the English page's language list hold), and, where it is installed, pass mandoc's
# lint, style notes included.
# Usage: man_pages.sh PAGE...
set -uo pipefail
failures=0
for page in "$@"; do
  output=$(groff -k -Tutf8 -ww -z -man "$page" 2>&1) && [ -z "$output" ] ||
    { echo "groff on $page:"; echo "$output"; failures=$((failures + 1)); }
  if command -v mandoc >/dev/null; then
    output=$(mandoc -T lint "$page" 2>&1) ||
      { echo "mandoc on $page:"; echo "$output"; failures=$((failures + 1)); }
  else
    echo "mandoc is not installed (Debian package mandoc): only groff checked $page"
  fi
done
[ "$failures" -eq 0 ]
