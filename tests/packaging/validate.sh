#!/usr/bin/env bash
# Runs a validator over installed data and fails on anything it reports, warnings and
# hints included; a validator that is not installed skips the test (status 77).
# Usage: validate.sh PACKAGE TOOL [ARGUMENTS...]
set -uo pipefail
package=$1 tool=$2
shift 2
if ! command -v "$tool" >/dev/null; then
  echo "SKIPPED: $tool is not installed (Debian package $package)"
  exit 77
fi
output=$("$tool" "$@" 2>&1)
status=$?
# appstreamcli ends with a verdict line even when it finds nothing to say.
findings=$(grep -v -e '^$' -e '^✔ Validation was successful' <<<"$output")
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  echo "$tool $*:"
  echo "$output"
  exit 1
fi
