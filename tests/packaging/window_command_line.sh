#!/usr/bin/env bash
# The window's own command line, run as a process: --help and --version answer without
# a display; a display that is named but cannot be opened gives one line of ours and
# exit status 1, never Qt's abort; no display at all keeps the note and exit status 0.
# Usage: window_command_line.sh MEMOCRYPT VERSION
set -uo pipefail
program=$1 version=$2
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# English, whatever the locale or a language remembered in the user's settings.
export XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8 MEMOCRYPT_LANGUAGE=
unset LANGUAGE LC_ALL LC_MESSAGES

# A display number with no server behind it.
free=:
for n in $(seq 7100 7199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { free=":$n"; break; }
done

# name | environment | arguments | exit status | what stderr must hold | lines of stderr
cases=(
  "help|DISPLAY= WAYLAND_DISPLAY=|--help|0||0"
  "version|DISPLAY= WAYLAND_DISPLAY=|--version|0||0"
  "version among Qt options|DISPLAY=$free|-style fusion --version|0||0"
  "no display|DISPLAY= WAYLAND_DISPLAY=||0|memocrypt-cli|1"
  "unreachable display|DISPLAY=$free WAYLAND_DISPLAY=||1|\"$free\"|1"
  "unreachable display, X chosen|DISPLAY=$free WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb||1|\"$free\"|1"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name environment arguments status needle lines <<<"$case"
  # shellcheck disable=SC2086 # the environment and arguments are lists of words
  env -u QT_QPA_PLATFORM $environment timeout 20 "$program" $arguments >"$work/out" 2>"$work/err"
  got=$?
  errors=$(grep -c '' "$work/err")
  if [ "$got" -ne "$status" ] || [ "$errors" -ne "$lines" ] ||
     { [ -n "$needle" ] && ! grep -qF -- "$needle" "$work/err"; }; then
    echo "FAIL $name: exit $got (want $status), $errors stderr lines (want $lines) holding '$needle':"
    sed 's/^/  | /' "$work/err"
    failures=$((failures + 1))
  fi
done

# What --help and --version print.
env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$program" --version >"$work/out"
[ "$(cat "$work/out")" = "memocrypt $version" ] || { echo "FAIL --version printed '$(cat "$work/out")'"; failures=$((failures + 1)); }
env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$program" --help >"$work/out"
grep -q '^Usage: memocrypt ' "$work/out" && grep -q -- '--version' "$work/out" ||
  { echo "FAIL --help printed no usage"; failures=$((failures + 1)); }
# In Korean for a Korean locale, the options as they are.
env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= LANG=ko_KR.UTF-8 "$program" --help >"$work/out"
grep -q '^사용법: memocrypt ' "$work/out" && grep -q -- 'MEMOCRYPT_LANGUAGE' "$work/out" ||
  { echo "FAIL --help printed no Korean usage"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
