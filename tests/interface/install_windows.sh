#!/usr/bin/env bash
# What `cmake --install` of the Windows build puts into a staging
# directory: acereader.dll and acehost.exe side by side and the public
# header, nothing else; and the installed acehost.exe, run under wine, loads
# the DLL beside it and lists an archive.
# Usage: install_windows.sh CMAKE BUILD-DIR WINE ARCHIVE
set -u
cmake=$1 build=$2 wine=$3 archive=$(realpath "$4")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage "$cmake" --install "$build" --prefix /acereader >/dev/null ||
    { echo "FAIL: cmake --install failed"; exit 1; }
root=$stage/acereader
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(printf '%s\n' bin/acehost.exe bin/acereader.dll include/acereader/plugin.h | sort)
if [[ $found != "$expected" ]]; then
    echo "FAIL: installed files differ"
    diff <(echo "$expected") <(echo "$found")
    exit 1
fi
listing=$(cd "$stage" && "$wine" "$root/bin/acehost.exe" list "$archive" 2>&1) ||
    { echo "FAIL: the installed acehost.exe failed: $listing"; exit 1; }
grep -q 'README\.txt' <<<"$listing" || { echo "FAIL: the installed acehost.exe did not list the archive"; echo "$listing"; exit 1; }
echo "ok: Windows install layout, and the installed acehost.exe lists an archive"
