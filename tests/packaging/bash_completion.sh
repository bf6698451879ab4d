#!/usr/bin/env bash
# The bash completion of memocrypt-cli, driven as bash drives it: COMP_WORDS split as
# bash splits them (at "=" too), then the completions offered.
# Usage: bash_completion.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1" || exit 1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/notes.txt" "$work/notes.b64"

# words typed (the last one is being completed) | offered | not offered
cases=(
  "memocrypt-cli |encrypt decrypt selftest --version|--lines"
  "memocrypt-cli de|decrypt|encrypt"
  "memocrypt-cli encrypt --l|--lines|--lenient"
  "memocrypt-cli decrypt --l|--lines --lenient|"
  "memocrypt-cli decrypt --|--binary --password-fd --quiet|--version"
  "memocrypt-cli selftest -|-h --help|--lines"
  "memocrypt-cli encrypt --password-env X --pass||--password-file --password-fd"
  "memocrypt-cli encrypt --lines --l||--lines"
  "memocrypt-cli decrypt --c|--crlf|"
  "memocrypt-cli encrypt --crlf --c||--crlf"
  "memocrypt-cli encrypt --encoding CP94|CP949|UTF-8"
  "memocrypt-cli encrypt --encoding = CP94|CP949|"
  "memocrypt-cli decrypt -i $work/notes.|$work/notes.txt $work/notes.b64|"
  "memocrypt-cli encrypt --password-env MEMOCRYPT_TEST_|MEMOCRYPT_TEST_VARIABLE|"
)
export MEMOCRYPT_TEST_VARIABLE=1
for case in "${cases[@]}"; do
  IFS='|' read -r typed offered absent <<<"$case"
  read -r -a COMP_WORDS <<<"$typed"
  [[ $typed == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _memocrypt_cli 2>"$work/err"
  for word in $offered; do
    printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word" ||
      { echo "FAIL '$typed': $word not offered (got: ${COMPREPLY[*]})"; failures=$((failures + 1)); }
  done
  for word in $absent; do
    printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$word" &&
      { echo "FAIL '$typed': $word offered"; failures=$((failures + 1)); }
  done
  [ -s "$work/err" ] && { echo "FAIL '$typed': $(cat "$work/err")"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
