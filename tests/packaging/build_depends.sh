#!/usr/bin/env bash
# Every package scripts/deps.sh installs for the build and its tests is a build
# dependency in debian/control, so a clean build root gets it too.
# Usage: build_depends.sh DEPS_SH CONTROL
set -euo pipefail
deps=$1 control=$2
# The names in deps.sh's lists build=(...) and tests=(...), which may span lines.
listed=$(sed -n '/^\(build\|tests\)=(/,/)/p' "$deps" | sed 's/^[a-z]*=(//; s/).*//; s/#.*//' | tr -s ' \t' '\n' | grep .)
# The names in the Build-Depends field, without versions, architectures or profiles.
declared=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$control" | sed 's/^Build-Depends://; /^[A-Z]/d; s/#.*//' |
           tr ',' '\n' | sed 's/[[(<].*//; s/:any//; s/[[:space:]]//g' | grep .)
missing=$(comm -23 <(sort -u <<<"$listed") <(sort -u <<<"$declared"))
if [ -n "$missing" ]; then
  echo "in scripts/deps.sh but not among debian/control's Build-Depends: $(tr '\n' ' ' <<<"$missing")"
  exit 1
fi
echo "all $(wc -l <<<"$listed") packages of scripts/deps.sh are build dependencies"
