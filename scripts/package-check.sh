#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh: lintian and blhc findings fail),
# installs the binary package for real with apt-get, runs its autopkgtest tests
# (debian/tests: the installed programs as a user runs them) against it on this
# machine, then purges it and checks that nothing of it is left. Needs root: it
# installs and removes a package on this machine.
# Usage: scripts/package-check.sh [--no-page]   (the package is built without its test
# suite, which .ci/run has run before; scripts/test.sh runs it)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh autopkgtest
scripts/package.sh --no-check "$@"
deb=$(echo build/package/memocrypt_*_*.deb)

export DEBIAN_FRONTEND=noninteractive
echo "== apt-get install ./$deb"
apt-get install -y -q "./$deb" >/dev/null
files=$(dpkg -L memocrypt)

# The tests' own dependencies come from Debian as autopkgtest installs them; the
# package is the one just built, not built again.
echo "== autopkgtest"
autopkgtest --no-built-binaries --summary-file=build/package/autopkgtest.summary "$deb" . -- null \
  >build/package/autopkgtest.log 2>&1 || { cat build/package/autopkgtest.log; exit 1; }
cat build/package/autopkgtest.summary

echo "== apt-get purge -y memocrypt"
apt-get purge -y -q memocrypt >/dev/null
if dpkg-query -W -f='${Status}' memocrypt 2>/dev/null | grep -q -e ' installed$' -e config-files; then
  echo "dpkg still knows memocrypt" >&2
  exit 1
fi
left=0
while read -r path; do
  # Folders that other packages share stay; every file of ours and our own folders go.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */memocrypt ]]; }; then
    echo "left after purge: $path" >&2
    left=1
  fi
done <<<"$files"
[ "$left" -eq 0 ]
echo "package check passed: $deb"
