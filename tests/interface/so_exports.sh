#!/usr/bin/env bash
# The native library's binary interface: it exports the seven functions and
# nothing else (everything of ours is hidden, no C++ symbol leaks), under
# the SONAME that programs linked with it record.
# Usage: so_exports.sh NM LIBRARY READELF SONAME
set -u
nm=$1
library=$2
readelf=$3
soname=$4
found=$("$nm" -D --defined-only "$library" | awk '{print $NF " " $(NF-1)}' | sort) ||
    { echo "FAIL: $nm cannot read $library"; exit 1; }
expected=$(printf '%s T\n' Close Extract GetComment GetListItem GetNextName Open Prepare | sort)
if [[ $found != "$expected" ]]; then
    echo "FAIL: dynamic symbols of $library differ from the seven functions"
    diff <(echo "$expected") <(echo "$found")
    exit 1
fi
found_soname=$("$readelf" -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
if [[ $found_soname != "$soname" ]]; then
    echo "FAIL: SONAME of $library is '$found_soname', not $soname"
    exit 1
fi
echo "ok: $library ($soname) exports exactly the seven functions"
