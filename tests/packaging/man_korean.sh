#!/usr/bin/env bash
# man shows an install tree's Korean pages under a Korean locale, and its English pages
# under any other, with nothing on standard error either way.
# Usage: man_korean.sh CMAKE BUILD_DIR PAGE...
set -uo pipefail
cmake=$1 build=$2
shift 2
if ! command -v man >/dev/null; then
  echo "SKIPPED: man is not installed (Debian package man-db)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
man_dir=$work/prefix/share/man

# man-db takes the language of the pages from the locale, so the locale must exist:
# the machine's, or one made here from the locales package's sources.
if ! locale -a 2>/dev/null | grep -qix 'ko_KR\.utf-\?8'; then
  mkdir -p "$work/locale"
  if ! localedef -i ko_KR -f UTF-8 "$work/locale/ko_KR.UTF-8" >/dev/null 2>&1; then
    echo "SKIPPED: no ko_KR.UTF-8 locale, and localedef cannot make one (Debian package locales)"
    exit 77
  fi
  export LOCPATH=$work/locale
fi

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# LANG=locale man PAGE, with no other locale variable in the way.
show() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=$1 MANPATH="$man_dir" MANWIDTH=80 man "${@:2}"; }
for page in "$@"; do
  for case in "ko_KR.UTF-8 ko/man1 설명" "C.UTF-8 man1 DESCRIPTION"; do
    read -r locale folder heading <<<"$case"
    found=$(show "$locale" -w "$page" 2>&1)
    [ "$found" = "$man_dir/$folder/$page.1.gz" ] || fail "LANG=$locale man -w $page: $found"
    shown=$(show "$locale" "$page" 2>"$work/err")
    [ -s "$work/err" ] && fail "LANG=$locale man $page wrote to standard error: $(cat "$work/err")"
    grep -qx "$heading" <<<"$shown" || fail "LANG=$locale man $page shows no heading $heading"
  done
done
[ "$failures" -eq 0 ]
