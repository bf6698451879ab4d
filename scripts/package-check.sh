#!/usr/bin/env bash
# Builds the Debian package (lintian errors fail), installs it for real with apt-get,
# runs the installed programs from /usr/bin, then purges it and checks that nothing of
# it is left. Needs root: it installs and removes a package on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh man-db bash-completion desktop-file-utils appstream
scripts/package.sh
deb=$(echo build/package/memocrypt_*.deb)
version=$(dpkg-deb -f "$deb" Version)

export DEBIAN_FRONTEND=noninteractive
echo "== apt-get install ./$deb"
apt-get install -y -q "./$deb" >/dev/null
files=$(dpkg -L memocrypt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
check() { echo "-- $*"; }

check "memocrypt-cli selftest"
/usr/bin/memocrypt-cli selftest

check "round trip of both formats"
printf 'first line\n\n둘째 줄\nthird line without a break' >plain.txt
export MEMOCRYPT_CHECK_PASSWORD='correct horse battery staple'
for mode in '' --lines; do
  # shellcheck disable=SC2086 # an empty mode is no argument
  /usr/bin/memocrypt-cli encrypt $mode -q --password-env MEMOCRYPT_CHECK_PASSWORD -i plain.txt -o cipher.b64
  # shellcheck disable=SC2086
  /usr/bin/memocrypt-cli decrypt $mode -q --password-env MEMOCRYPT_CHECK_PASSWORD -i cipher.b64 -o back.txt
  grep -q '^[A-Za-z0-9+/=]*$' cipher.b64 || { echo "not Base64: $(cat cipher.b64)" >&2; exit 1; }
  if [ -z "$mode" ]; then
    cmp plain.txt back.txt
  else
    # Line by line skips the empty line and ends every line with a break.
    diff <(grep -v '^$' plain.txt) back.txt
  fi
done

check "memocrypt --version and --help without a display"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/memocrypt --version)" = "memocrypt $version" ]
[ "$(/usr/bin/memocrypt-cli --version)" = "memocrypt-cli $version" ]
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/memocrypt --help | grep -q '^Usage: memocrypt'

check "man pages, English and Korean"
man -w memocrypt-cli
man -w memocrypt
MANWIDTH=80 man memocrypt-cli 2>&1 >/dev/null | { ! grep .; }
# The Korean pages, shown on a UTF-8 terminal (an ASCII one has no Hangul to show).
for page in memocrypt-cli memocrypt; do
  [ "$(man -L ko -w "$page")" = "/usr/share/man/ko/man1/$page.1.gz" ]
  LC_ALL=C.UTF-8 MANWIDTH=80 man -L ko "$page" 2>&1 >/dev/null | { ! grep .; }
done
LC_ALL=C.UTF-8 MANWIDTH=80 man -L ko memocrypt-cli | grep -x '설명' >/dev/null

check "bash completion in an interactive bash"
# Debian's bash loads completions on demand through bash-completion's loader.
cat >bashrc <<'RC'
. /usr/share/bash-completion/bash_completion
_completion_loader memocrypt-cli
complete -p memocrypt-cli
COMP_WORDS=(memocrypt-cli de) COMP_CWORD=1
_memocrypt_cli
[ "${COMPREPLY[*]}" = decrypt ] || { echo "completion offered: ${COMPREPLY[*]}" >&2; exit 1; }
PS1=''
RC
bash --rcfile bashrc -i </dev/null >bash.out 2>bash.err || { cat bash.out bash.err; exit 1; }
# Without a terminal bash warns that it has no job control; anything else is an error.
if grep -v -e 'no job control' -e 'cannot set terminal process group' -e '^exit$' bash.err | grep .; then
  exit 1
fi
grep -q '_memocrypt_cli memocrypt-cli' bash.out

check "desktop entry, icon and AppStream data"
desktop-file-validate /usr/share/applications/org.example.memocrypt.desktop
appstreamcli validate --no-net --pedantic /usr/share/metainfo/org.example.memocrypt.metainfo.xml >/dev/null
[ -f /usr/share/icons/hicolor/48x48/apps/memocrypt.png ] && [ -f /usr/share/icons/hicolor/scalable/apps/memocrypt.svg ]

check "the browser page"
grep -q 'Content-Security-Policy' /usr/share/memocrypt/web/memocrypt.html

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
