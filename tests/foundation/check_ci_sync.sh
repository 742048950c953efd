#!/usr/bin/env bash
# Fails when .ci/run does not run, as one of its lines, the README's test
# command: the line after the "test-command" marker and its ```sh fence.
set -euo pipefail
readme=$1
ci=$2
command=$(awk '/^<!-- test-command/ { getline; getline; print; exit }' "$readme")
if [[ -z "$command" || "$command" == '```'* ]]; then
    echo "$readme has no test-command marker followed by a command" >&2
    exit 1
fi
if ! grep -qxF -- "$command" "$ci"; then
    printf '%s does not run the test command of %s:\n%s\n' "$ci" "$readme" "$command" >&2
    exit 1
fi
echo "the test command of $readme is a line of $ci"
