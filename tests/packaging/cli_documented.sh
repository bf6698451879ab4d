#!/usr/bin/env bash
# Every command and option that memocrypt-cli --help shows is in its man page and in the
# bash, zsh and fish completions, and --version prints the project's version.
# Usage: cli_documented.sh MEMOCRYPT_CLI MAN_PAGE COMPLETIONS_DIR VERSION
set -uo pipefail
cli=$1 page=$2 completions=$3 version=$4
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

[ "$("$cli" --version)" = "memocrypt-cli $version" ] || fail "--version printed '$("$cli" --version)'"

# The option names of the help's option lines ("  -i,--in FILE  ..."), and the commands.
options() { "$@" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n'; }
commands=$("$cli" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')
[ -n "$commands" ] || fail "no commands found in memocrypt-cli --help"
names=$(
  options "$cli"
  for command in $commands; do options "$cli" "$command"; done
)

text=$(sed 's/\\-/-/g' "$page")  # the man page's source with its escaped hyphens plain
for name in $commands $(sort -u <<<"$names"); do
  grep -qwF -- "$name" <<<"$text" || fail "$name is not in the man page"
  grep -qwF -- "$name" "$completions/memocrypt-cli.bash" || fail "$name is not in the bash completion"
  grep -qF -- "$name" "$completions/_memocrypt-cli" || fail "$name is not in the zsh completion"
  case $name in
    --*) fish="-l ${name#--}" ;;
    -*) fish="-s ${name#-}" ;;
    *) fish="-a $name" ;;
  esac
  grep -qF -- "$fish" "$completions/memocrypt-cli.fish" || fail "$name is not in the fish completion"
done
[ "$failures" -eq 0 ]
