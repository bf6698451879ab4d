#!/usr/bin/env bash
# Builds the Debian source and binary packages from debian/ with dpkg-buildpackage, in
# build/package/: memocrypt_<version>.dsc, .orig.tar.xz and .debian.tar.xz,
# memocrypt_<version>_<arch>.deb, its .changes and the build log (.build). The source
# is the tree as git sees it (tracked and new files, not build/), copied to
# build/package/memocrypt-<upstream version>; the upstream tarball is that copy
# without debian/.
# Then checks the packages with lintian --pedantic (an error or a warning fails) and
# the build log with blhc (every compiler and linker call has Debian's hardening flags).
# Usage: scripts/package.sh [--no-page] [--no-check] | --source-only
#   --no-page:  without the browser page, and without Emscripten (build profile
#               pkg.memocrypt.nopage)
#   --no-check: without the test suite and its tools (build profile nocheck), where
#               it ran already
#   --source-only: only the source package (.dsc and its tarballs), not built
# Installs the build dependencies debian/control names for these profiles, when any
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

profiles=()
build_options=${DEB_BUILD_OPTIONS:-}
source_only=false
for option in "$@"; do
  case $option in
    --source-only) source_only=true ;;
    --no-page) profiles+=(pkg.memocrypt.nopage) ;;
    --no-check) profiles+=(nocheck); build_options+=" nocheck" ;;
    *) echo "usage: scripts/package.sh [--no-page] [--no-check] | --source-only" >&2; exit 2 ;;
  esac
done
profile_list=$(IFS=,; echo "${profiles[*]}")

scripts/deps.sh --build dpkg-dev
version=$(dpkg-parsechangelog -SVersion)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
out=build/package
source=$out/memocrypt-$upstream
rm -rf "$out"
mkdir -p "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$source"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$source"
fi
# Made the same way every time: names sorted, one owner, times no later than the
# changelog's.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$(dpkg-parsechangelog -STimestamp)" --clamp-mtime \
  --exclude="memocrypt-$upstream/debian" -C "$out" -cJf "$out/memocrypt_$upstream.orig.tar.xz" "memocrypt-$upstream"

if $source_only; then
  (cd "$out" && dpkg-source -b "memocrypt-$upstream" >/dev/null)
  echo "built the source package $out/memocrypt_$version.dsc"
  exit 0
fi

scripts/deps.sh --build debhelper lintian blhc
if ! dpkg-checkbuilddeps ${profile_list:+-P "$profile_list"} >/dev/null 2>&1; then
  echo "Installing the build dependencies of debian/control${profile_list:+ for $profile_list}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo DEBIAN_FRONTEND=noninteractive)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q >/dev/null
  "${sudo[@]}" apt-get build-dep -y -q --no-install-recommends ${profile_list:+-P "$profile_list"} ./ >/dev/null
fi

# ccache, but with the compiler given the sources' absolute paths, which
# -ffile-prefix-map takes out of the debug information: under a base directory ccache
# would hand it relative ones, and the package would depend on ccache.
. scripts/ccache.sh
unset CCACHE_BASEDIR
log=$out/memocrypt_${version}_$arch.build
export DEB_BUILD_OPTIONS=${build_options# }
(cd "$source" && dpkg-buildpackage --no-sign --jobs=auto ${profile_list:+-P"$profile_list"}) >"$log" 2>&1 ||
  { tail -n 60 "$log" >&2; echo "dpkg-buildpackage failed: $log" >&2; exit 1; }
changes=$out/memocrypt_${version}_$arch.changes
deb=$out/memocrypt_${version}_$arch.deb

echo "== $deb"
dpkg-deb --field "$deb"
echo "== lintian --pedantic"
lintian --pedantic --display-info --fail-on error,warning "$changes"
echo "== blhc"
# Debian's compiler builds PIE by default, so blhc does not ask for -fPIE; it checks
# bindnow because hardening=+all asks for it.
blhc --bindnow "$log"
