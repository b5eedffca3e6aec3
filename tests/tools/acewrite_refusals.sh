#!/usr/bin/env bash
# acewrite refuses what an archive cannot hold or a reader could not find,
# with a message saying what and why and exit status 2, and leaves an
# existing archive of that name as it was; at each limit itself it writes
# an archive that acehost lists.
# Usage: acewrite_refusals.sh ACEWRITE ACEHOST
set -u
acewrite=$(realpath "$1") acehost=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $*"; status=1; }

printf 'data\n' >small.txt
truncate -s 4G huge.bin # sparse: nothing of it is read
head -c 131057 /dev/zero >stub.ok && head -c 131058 /dev/zero >stub.long
head -c 255 /dev/zero | tr '\0' a >av.ok && head -c 256 /dev/zero | tr '\0' a >av.long
head -c 32768 /dev/zero | tr '\0' c >comment.long
head -c 1002 /dev/zero >volumes.bin
name_ok=$(printf 'n%.0s' $(seq 2009)) name_long=$(printf 'n%.0s' $(seq 2010))

# case | acewrite's arguments after the archive name | text the message must hold
refusals=(
    "4 GiB input|huge.bin|huge.bin: 4294967296 bytes, an entry holds at most 4294967295 (4 GiB - 1)"
    "name too long|$name_long=small.txt|name of 2010 bytes: a header holds at most 2009"
    "stub too long|--sfx stub.long small.txt|a stub of 131058 bytes hides the archive"
    "AV too long|--av $(cat av.long) small.txt|AV bytes: 256, a header holds at most 255"
    "comment too long|--comment comment.long small.txt|--comment comment.long: 32768 bytes, a comment holds at most 32767"
    "1002 volumes|--volume-size 1 volumes.bin|volume number above 999"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r label arguments expected <<<"$refusal"
    printf 'old' >out.ace
    # shellcheck disable=SC2086
    "$acewrite" out.ace $arguments >stdout 2>stderr
    code=$?
    [[ $code -eq 2 ]] || fail "$label: exit status $code, not 2"
    grep -qF "acewrite: $expected" stderr || fail "$label: message '$(cat stderr)' lacks '$expected'"
    cmp -s out.ace <(printf old) || fail "$label: the existing out.ace was changed"
    compgen -G 'out.C*' >/dev/null && { fail "$label: volumes were written"; rm -f out.C*; }
done

# At the limits: written, and listed.
accepted=(
    "name of 2009 bytes|$name_ok=small.txt"
    "stub of 131057 bytes|--sfx stub.ok small.txt"
    "255 AV bytes|--av $(cat av.ok) small.txt"
)
for case in "${accepted[@]}"; do
    IFS='|' read -r label arguments <<<"$case"
    rm -f out.ace
    # shellcheck disable=SC2086
    "$acewrite" out.ace $arguments >/dev/null 2>stderr || { fail "$label: refused: $(cat stderr)"; continue; }
    "$acehost" list out.ace >/dev/null 2>stderr || fail "$label: acehost does not list it: $(cat stderr)"
done

[[ $status -eq 0 ]] && echo "ok: acewrite refuses what an archive cannot hold and writes what is at the limits"
exit $status
