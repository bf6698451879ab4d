#!/usr/bin/env bash
# Builds the source package in a clean Debian 12 build root: a minimal system made with
# debootstrap (the buildd variant: the essential packages and build-essential) from the
# Debian archive apt uses here, into which apt-get build-dep installs what
# debian/control declares and nothing else, so a missing build dependency fails the
# build. The package is built there as an unprivileged user, as Rules-Requires-Root: no
# says it can be. The results go to build/clean-build/.
# Where this machine cannot make a build root (not root, no debootstrap to be had, no
# chroot), it builds on this machine instead: apt-get build-dep ./ and
# dpkg-buildpackage -us -uc -b, which checks the build but not the declarations.
# Usage: scripts/clean-build.sh [--check] [--no-page] [--compare DEB]
#   --check:   run the test suite in the build root too (by default the build root
#              builds with the profile nocheck: .ci/run has run the suite already)
#   --no-page: without the browser page (profile pkg.memocrypt.nopage)
#   --compare DEB: the build is reproducible: the package built here must equal DEB,
#              built elsewhere with the same profiles (scripts/package.sh's, from
#              another path, by another user, with other packages installed);
#              diffoscope shows the difference if there is one
# The bare build root is kept as a tarball in /var/cache/memocrypt (made anew after a
# week), and so are the packages it downloads; each build unpacks a fresh root.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false page=true compare=
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=true ;;
    --no-page) page=false ;;
    --compare) compare=$(realpath "$2"); shift ;;
    *) echo "usage: scripts/clean-build.sh [--check] [--no-page] [--compare DEB]" >&2; exit 2 ;;
  esac
  shift
done
profiles=() package_options=() build_options=
$check || { profiles+=(nocheck); package_options+=(--no-check); build_options=nocheck; }
$page || { profiles+=(pkg.memocrypt.nopage); package_options+=(--no-page); }
profile_list=$(IFS=,; echo "${profiles[*]}")
out=$PWD/build/clean-build
rm -rf "$out"
mkdir -p "$out/reference"
# Kept aside: making the source package below empties build/package.
if [ -n "$compare" ]; then
  cp "$compare" "$out/reference/"
  compare=$out/reference/$(basename "$compare")
fi

# The host's build: the fallback where no build root can be made.
host_build() {
  echo "== no build root on this machine ($1): building on the host instead"
  # package.sh installs the build dependencies with apt-get build-dep ./ first.
  scripts/package.sh "${package_options[@]}"
  cp build/package/*.deb build/package/*.buildinfo "$out"/
  compare_with
}

compare_with() {
  [ -n "$compare" ] || return 0
  local built
  built=$out/$(basename "$compare")
  if cmp -s "$compare" "$built"; then
    echo "== reproducible: $(basename "$built") equals $compare"
  else
    echo "== not reproducible: $built differs from $compare" >&2
    scripts/deps.sh diffoscope-minimal
    diffoscope --text "$out/diffoscope.txt" "$compare" "$built" || true
    head -n 80 "$out/diffoscope.txt" >&2
    exit 1
  fi
}

[ "$(id -u)" -eq 0 ] || { host_build "not root"; exit 0; }
scripts/deps.sh --build debootstrap dpkg-dev
# The source package, as scripts/package.sh makes it (only the source, no build).
scripts/package.sh --source-only
cp build/package/memocrypt_*.dsc build/package/memocrypt_*.tar.xz "$out"/
dsc=$(basename "$(echo "$out"/memocrypt_*.dsc)")

# Debian's archive as apt here knows it: the stanzas (deb822) signed by the Debian
# archive keyring, and the one-line entries of a bookworm suite. debootstrap takes
# the first mirror.
debian_sources() {  # deb822 | lines
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    case $1:$file in
      deb822:*.sources) awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/ && /Types:.*deb/' "$file" ;;
      lines:*.list) grep -E '^deb(\s+\[[^]]*\])?\s+\S+\s+bookworm' "$file" || true ;;
    esac
  done
}
deb822=$(debian_sources deb822)
lines=$(debian_sources lines)
mirror=$(awk '/^URIs:/ && !done {print $2; done=1} /^deb / && !done {for (i=2; i<=NF; i++) if ($i ~ /:\/\//) {print $i; done=1; break}}' <<<"$deb822
$lines")
[ -n "$mirror" ] || { host_build "no Debian archive in apt's sources"; exit 0; }

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
cache=/var/cache/memocrypt
base=$cache/buildroot-bookworm-$arch.tar
mkdir -p "$cache/archives/partial"
if [ ! -s "$base" ] || [ -n "$(find "$base" -mtime +7)" ]; then
  echo "== debootstrap bookworm (buildd) from $mirror"
  fresh=$(mktemp -d /var/tmp/memocrypt-root.XXXXXX)
  if ! debootstrap --variant=buildd --cache-dir="$cache/archives" bookworm "$fresh" "$mirror" >"$out/debootstrap.log" 2>&1; then
    tail -n 20 "$out/debootstrap.log" >&2
    rm -rf "$fresh"
    host_build "debootstrap failed"
    exit 0
  fi
  tar -C "$fresh" -cf "$base.new" .
  mv "$base.new" "$base"
  rm -rf "$fresh"
fi

root=$(mktemp -d /var/tmp/memocrypt-root.XXXXXX)
cleanup() {
  for mount in "$root/var/cache/apt/archives" "$root/dev/pts" "$root/dev" "$root/proc"; do
    mountpoint -q "$mount" && umount -l "$mount"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
chmod 755 "$root"  # mktemp made it private; it is the root of the builder too
if ! mount -t proc proc "$root/proc" 2>/dev/null || ! chroot "$root" /bin/true 2>/dev/null; then
  host_build "chroot or mount not allowed"
  exit 0
fi
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '%s\n' "$lines" >"$root/etc/apt/sources.list"
printf '%s\n' "$deb822" >"$root/etc/apt/sources.list.d/debian.sources"
# The archive apt uses here may be a dated snapshot, whose Release files have expired.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/90memocrypt"
mkdir -p "$root/build"
cp "$out"/memocrypt_*.dsc "$out"/memocrypt_*.tar.xz "$root/build/"

echo "== apt-get build-dep $dsc${profile_list:+ (profiles $profile_list)}"
chroot "$root" /bin/sh -ec "
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get build-dep -y -q --no-install-recommends ${profile_list:+-P $profile_list} /build/$dsc
  useradd --create-home builder
  chown -R builder: /build
" >"$out/build-dep.log" 2>&1 || { tail -n 30 "$out/build-dep.log" >&2; exit 1; }
echo "   $(grep -c '^Setting up' "$out/build-dep.log") packages installed"

echo "== dpkg-buildpackage as an unprivileged user"
log=$out/$(basename "$dsc" .dsc)_$arch.build
chroot --userspec=builder:builder "$root" /usr/bin/env -i HOME=/home/builder PATH=/usr/bin:/bin \
  DEB_BUILD_OPTIONS="$build_options parallel=$(nproc)" /bin/sh -ec "
  cd /build
  dpkg-source -x $dsc source
  cd source
  dpkg-buildpackage -us -uc -b ${profile_list:+-P$profile_list}
" >"$log" 2>&1 || { tail -n 60 "$log" >&2; echo "the build in the clean root failed: $log" >&2; exit 1; }
cp "$root"/build/*.deb "$root"/build/*.buildinfo "$out"/
echo "built in a clean build root:" "$out"/*.deb
compare_with
