#!/usr/bin/env bash
# The native library's binary interface: it exports the seven functions and
# nothing else (everything of ours is hidden, no C++ symbol leaks).
# Usage: so_exports.sh NM LIBRARY
set -u
nm=$1
library=$2
found=$("$nm" -D --defined-only "$library" | awk '{print $NF " " $(NF-1)}' | sort) ||
    { echo "FAIL: $nm cannot read $library"; exit 1; }
expected=$(printf '%s T\n' Close Extract GetComment GetListItem GetNextName Open Prepare | sort)
if [[ $found != "$expected" ]]; then
    echo "FAIL: dynamic symbols of $library differ from the seven functions"
    diff <(echo "$expected") <(echo "$found")
    exit 1
fi
echo "ok: $library exports exactly the seven functions"
