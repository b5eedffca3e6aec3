#!/usr/bin/env bash
# The Windows build's binary interface, read back from the files themselves:
# the DLL exports exactly the seven functions under their plain names with
# ordinals 1 to 7, and the DLL and the executables import only Windows' own
# system DLLs (no compiler run-time DLL that a user would lack).
# Usage: dll_interface.sh OBJDUMP DLL [EXE...]
set -u
objdump=$1
dll=$2
shift 2
status=0
fail() { echo "FAIL: $*"; status=1; }

dump=$("$objdump" -p "$dll") || { echo "FAIL: $objdump cannot read $dll"; exit 1; }

# The name table lists "[index] Name"; the index counts from the ordinal
# base unless the table's title already names that base.
base=$(sed -n 's/^Ordinal Base[[:space:]]*\([0-9]*\).*/\1/p' <<<"$dump" | head -n 1)
title=$(grep -m 1 '^\[Ordinal/Name Pointer\] Table' <<<"$dump")
[[ -n $base && -n $title ]] || { echo "FAIL: no export table in $dll"; exit 1; }
[[ $title == *"Ordinal Base"* ]] && bias=0 || bias=$base
found=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\).*/\2 \1/p' |
    while read -r name index; do echo "$name $((index + bias))"; done | sort)
expected=$(printf '%s\n' "Close 3" "Extract 6" "GetComment 7" "GetListItem 2" "GetNextName 4" "Open 1" "Prepare 5" | sort)
if [[ $found != "$expected" ]]; then
    fail "exports of $dll differ from the seven with ordinals 1 to 7"
    diff <(echo "$expected") <(echo "$found")
fi
count=$(sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-fA-F]*\)$/\1/p' <<<"$dump" | head -n 1)
[[ $((16#${count:-0})) -eq 7 ]] || fail "$dll has $((16#${count:-0})) entries in its export address table, not 7"

# Windows' own DLLs, which every installation has.
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|ws2_32|ntdll|msvcrt|ucrtbase|bcrypt|api-ms-win-.*)\.dll$'
for file in "$dll" "$@"; do
    imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [[ -n $imports ]] || fail "$file imports nothing, which no Windows program does"
    while read -r name; do
        [[ -z $name ]] && continue
        lower=$(tr '[:upper:]' '[:lower:]' <<<"$name")
        [[ $lower =~ $system ]] || fail "$file imports $name, which is no Windows system DLL"
    done <<<"$imports"
done

[[ $status -eq 0 ]] && echo "ok: $dll exports the seven functions; imports are system DLLs only"
exit $status
