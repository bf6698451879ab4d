#!/usr/bin/env bash
# Builds the Debian package build/package/memocrypt_<version>_<arch>.deb: a Release
# build with Debian's hardening flags, installed under /usr and stripped, its Depends
# computed by dpkg-shlibdeps; then runs lintian on it, where an error fails the script.
# Usage: scripts/package.sh [--no-page]   (--no-page: without the browser page, and
# without Emscripten)
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what the build needs, not the test tools. dpkg-shlibdeps (dpkg-dev) and file are
# what CPack needs for the Depends.
scripts/deps.sh --build dpkg-dev file lintian
out=build/package

# The browser page goes into the package too (share/memocrypt/web).
page=
if [ "${1:-}" != --no-page ]; then
  scripts/web.sh
  page="$PWD/build/web/memocrypt.html"
fi

# Debian's build flags: stack protector, _FORTIFY_SOURCE, format checks, full RELRO, PIE.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
. scripts/ccache.sh
cmake -S . -B "$out" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DMEMOCRYPT_BUILD_TESTS=OFF -DMEMOCRYPT_BUILD_GUI=ON -DMEMOCRYPT_WEB_PAGE="$page" \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$out"

rm -f "$out"/memocrypt_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(echo "$out"/memocrypt_*.deb)
[ -f "$deb" ] || { echo "cpack made no package" >&2; exit 1; }

echo "== $deb"
dpkg-deb --field "$deb" 
echo "== lintian"
lintian --fail-on error "$deb"
