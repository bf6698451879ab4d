#!/usr/bin/env bash
# The zsh and fish completions of memocrypt-cli: fish completes a table of command
# lines as it would at a prompt; zsh loads the file through compinit and binds it to
# the command. A shell that is not installed skips the test (status 77).
# Usage: other_shells.sh zsh|fish COMPLETIONS_DIR
set -uo pipefail
shell=$1 dir=$2
if ! command -v "$shell" >/dev/null; then
  echo "SKIPPED: $shell is not installed"
  exit 77
fi
failures=0

if [ "$shell" = zsh ]; then
  got=$(zsh -f -c "fpath=('$dir' \$fpath); autoload -Uz compinit; compinit -u -D
                   autoload -Uz +X _memocrypt-cli && print -r -- \$_comps[memocrypt-cli]" 2>&1)
  [ "$got" = _memocrypt-cli ] || { echo "FAIL zsh: $got"; failures=1; }
  exit "$failures"
fi

# typed | offered | not offered
cases=(
  "memocrypt-cli |encrypt decrypt selftest|--lines"
  "memocrypt-cli encrypt --l|--lines|--lenient"
  "memocrypt-cli decrypt --l|--lines --lenient|"
  "memocrypt-cli decrypt --b|--binary|"
  "memocrypt-cli encrypt --c|--crlf|"
  "memocrypt-cli decrypt --c|--crlf|"
  "memocrypt-cli encrypt --encoding CP94|CP949|UTF-8"
)
for case in "${cases[@]}"; do
  IFS='|' read -r typed offered absent <<<"$case"
  got=$(fish --no-config -c "source '$dir/memocrypt-cli.fish'; complete -C'$typed'" 2>&1 | cut -f1)
  for word in $offered; do
    grep -qxF -- "$word" <<<"$got" || { echo "FAIL '$typed': $word not offered (got: $got)"; failures=$((failures + 1)); }
  done
  for word in $absent; do
    grep -qxF -- "$word" <<<"$got" && { echo "FAIL '$typed': $word offered"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ]
