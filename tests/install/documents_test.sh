#!/usr/bin/env bash
# The manual page and the bash completion that the build wrote: every option
# and command of qimhost's help is in both, man reads the page without a
# warning, and the completion offers what a user expects at each place.
set -euo pipefail
build=$(cd "$1" && pwd)
qimhost=$build/bin/qimhost
page=$build/share/qimhost.1
completion=$build/share/qimhost.bash
fail() { echo "FAIL: $*" >&2; exit 1; }

help=$("$qimhost" --help)
commands=$(printf '%s\n' "$help" | sed -n '/^commands:/,/^$/p' | awk '/^  [a-z]/ {print $1}')
[[ -n "$commands" ]] || fail "no commands in the help"
options=$(printf '%s\n' "$help" | grep -o -- '--[a-z-]*' | sort -u)
for command in $commands; do
  options+=$'\n'$("$qimhost" help "$command" | grep -o -- '--[a-z][a-z-]*' | sort -u)
done
text=$(groff -man -Tutf8 -ww "$page" 2>"$build/share/groff.err" | sed "s/.\x08//g")
[[ ! -s "$build/share/groff.err" ]] || fail "groff: $(cat "$build/share/groff.err")"
for word in $commands $options; do
  grep -q -- "$word" <<<"$text" || fail "the manual page lacks $word"
  grep -q -- "$word" "$completion" || fail "the completion lacks $word"
done

# Completion as bash runs it: COMP_WORDS up to the cursor.
complete_at() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _qimhost; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@"
}
[[ "$(complete_at qimhost cu)" == curves ]] || fail "qimhost cu<TAB>: $(complete_at qimhost cu)"
complete_at qimhost curves 1 --vce | grep -x -- --vce-max >/dev/null || fail "curves --vce<TAB>"
complete_at qimhost curves 1 --vce | grep -x -- --vce-typ >/dev/null || fail "curves --vce<TAB>"
[[ -z "$(complete_at qimhost list --vce)" ]] || fail "list offers curves' options"
complete_at qimhost list --ver | grep -x -- --verbose >/dev/null || fail "list --ver<TAB>"
complete_at qimhost help dr | grep -x draw >/dev/null || fail "help dr<TAB>"
# Parts come from the database named on the line; names of one word and numbers.
source_dir=$2
complete_at "$qimhost" --db "$source_dir/examples" curves 2N2 | grep -x 2N2222A >/dev/null || fail "curves 2N2<TAB>"
complete_at "$qimhost" --db="$source_dir/examples" info "" | grep -x 1 >/dev/null || fail "info <TAB>"
cd "$(mktemp -d)" && mkdir folder && touch file.csv
complete_at qimhost --db f | grep -x folder >/dev/null || fail "--db f<TAB>"
complete_at qimhost curves 1 --csv fi | grep -x file.csv >/dev/null || fail "--csv fi<TAB>"
cd / && echo "manual page and completion: $(wc -w <<<"$commands") commands, $(sort -u <<<"$options" | wc -l) options"
