#!/usr/bin/env bash
# acehost's bash completion offers what the words typed so far allow: the
# commands, each command's own options (those `acehost COMMAND --help`
# shows), the values of --overwrite, archives and directories where a
# name goes, and after the archive the names of its entries.
# Usage: bash_completion.sh COMPLETION-FILE ACEHOST
set -u
export LC_ALL=C
acehost=$(realpath "$2")
# shellcheck source=/dev/null
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$0")/../data/sample.ace" "$work/s.ace"
cd "$work" && mkdir sub && touch a.ace B.EXE notes.txt
status=0

complete_line() { # words of the line, the last one being completed
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _acehost
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

# line typed | what is offered
cases=(
    "acehost |--help --version cat comment extract list test "
    "acehost e|extract "
    "acehost x a.ace --overwrite |all ask none "
    "acehost t |B.EXE a.ace s.ace sub "
    "acehost x a.ace -C |sub "
    "ACEHOST x s.ace |README.txt data.bin docs docs/format-notes.txt docs/table.txt "
    "ACEHOST t -q --volumes sub s.ace docs/|docs/format-notes.txt docs/table.txt "
    "ACEHOST x -C sub s.ace README.txt d|data.bin docs docs/format-notes.txt docs/table.txt "
)
for case in "${cases[@]}"; do
    IFS='|' read -r line expected <<<"$case"
    line=${line/ACEHOST/$acehost}
    read -ra words <<<"$line"
    [[ $line == *" " ]] && words+=("")
    found=$(complete_line "${words[@]}")
    [[ $found == "$expected" ]] || { echo "FAIL: '$line' offers '$found', not '$expected'"; status=1; }
done
for command in list test extract cat comment; do
    expected=$("$acehost" "$command" --help | grep -o -- '\(^\|[ ,]\)-\(-[a-z][a-z0-9-]*\|[a-zA-Z0-9]\)\>' |
        tr -d ' ,' | sort -u | tr '\n' ' ')
    found=$(complete_line acehost "$command" a.ace -)
    [[ $found == "$expected" ]] || { echo "FAIL: '$command -' offers '$found', not '$expected'"; status=1; }
done
[[ $status -eq 0 ]] && echo "ok: acehost's completion offers commands, options, values and names"
exit $status
