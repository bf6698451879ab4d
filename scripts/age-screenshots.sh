#!/usr/bin/env bash
# Takes the pictures of age in the window, in English and Korean, into docs/:
#   window-age-read-LANG.png     a text from `age -a`, pasted with the mail around it,
#                                read by Memo 전체 Decrypt
#   window-age-choice-LANG.png   age picked as the format, the first time: why it is safer
#   window-age-new-LANG.png      a new age text made by Memo 전체 Encrypt
#   window-age-old-LANG.png      an old CP949 text under a Hangul password, decrypted,
#                                with "Re-encrypt as age…" beside the status
#   window-age-prompt-LANG.png   its prompt, with "Use the same password" ticked
#   window-age-moved-LANG.png    the old text moved to age in that one action
# Usage: scripts/age-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh xvfb x11-utils imagemagick xdotool age
cmake --build --preset default --target memocrypt memocrypt-cli

source scripts/xvfb.sh
start_xvfb 1280x1024
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; stop_xvfb' EXIT

passphrase='correct horse battery'
old_password='옛 비밀번호'
# An armored text from Debian's age, which reads its passphrase from a terminal only.
printf 'The meeting moved to Thursday, 10:00.\n회의는 목요일 10시로 옮겼습니다.\n' >"$xvfb_dir/note.txt"
python3 scripts/timed_on_pty.py "$passphrase" age -p -a -o "$xvfb_dir/note.age" "$xvfb_dir/note.txt" >/dev/null
# An old whole text, made on a legacy Korean system: CP949 text under a Hangul password.
old_text=$(printf '옛 메모: 금고 번호는 2580\n' |
  PW="$old_password" build/default/cli/memocrypt-cli encrypt --encoding CP949 --password-env PW -q)

# Starts the window in language with the focus in Memo1; the environment chooses the
# code page. Each start is a first start: nothing remembered.
start() {
  rm -rf "$xvfb_dir/config"
  start_window XDG_CONFIG_HOME="$xvfb_dir/config" MEMOCRYPT_LANGUAGE="$1"
}
stop() { stop_window; }
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
typed() { xdotool type --delay 8 -- "$1"; sleep 0.3; }
# Empties the focused box and types text into it, a line at a time with Return between
# (xdotool types no line break of its own).
fill() {
  keys ctrl+a Delete
  local first=1 line
  while IFS= read -r line; do
    [ -n "$first" ] || xdotool key Return
    first=''
    [ -z "$line" ] || xdotool type --delay 8 -- "$line"
  done <<<"$1"
  sleep 0.3
}
shot() { sleep 1; import -window Form1 "$1"; }
dialog() { import -window "$(xdotool search --sync --name "^$1\$" | tail -1)" "$2"; }

for language in en ko; do
  if [ "$language" = en ]; then title='New passphrase for the age text'; else title='age 텍스트의 새 암호 문구'; fi
  # Reading: the armor in Memo2 with the mail around it, the passphrase, Button2.
  start "$language"
  fill ''
  keys Tab
  fill "$(printf 'Hi, here is the note:\n\n%s\n-- \nMina' "$(cat "$xvfb_dir/note.age")")"
  keys Tab Tab
  typed "$passphrase"
  keys Tab Tab space
  shot "docs/window-age-read-$language.png"
  stop

  # A new text: age picked beside the code page, then Button1.
  start "$language"
  fill "$(printf 'Shopping: milk, eggs\n장보기: 우유, 달걀')"
  keys Tab Tab Tab
  typed "$passphrase"
  keys Tab Tab Tab Tab Tab Tab Tab Down
  shot "docs/window-age-choice-$language.png"
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
  shot "docs/window-age-new-$language.png"
  stop

  # Moving an old text: CP949, the Hangul password, Button2, then the action beside
  # the status with the same password.
  MEMOCRYPT_ENCODING=CP949 start "$language"
  fill ''
  keys Tab
  fill "$old_text"
  keys Tab Tab
  typed "$old_password"
  keys Tab Tab space
  shot "docs/window-age-old-$language.png"
  keys Tab Tab Tab Tab Tab Tab space
  sleep 1
  keys Tab Tab space
  dialog "$title" "docs/window-age-prompt-$language.png"
  keys Return
  shot "docs/window-age-moved-$language.png"
  stop
done
echo "Wrote docs/window-age-{read,choice,new,old,prompt,moved}-{en,ko}.png"
