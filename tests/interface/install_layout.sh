#!/usr/bin/env bash
# What `cmake --install` puts into a staging directory: the library, the
# public header and acehost, nothing else (no acewrite, no test libraries);
# and the installed acehost finds the installed plug-in and lists an archive.
# Usage: install_layout.sh CMAKE BUILD-DIR BINDIR LIBDIR INCLUDEDIR ACEWRITE
set -u
cmake=$1 build=$2 bindir=$3 libdir=$4 includedir=$5 acewrite=$(realpath "$6")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage "$cmake" --install "$build" --prefix /opt/acereader >/dev/null ||
    { echo "FAIL: cmake --install failed"; exit 1; }
root=$stage/opt/acereader
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "$bindir/acehost" "$includedir/acereader/plugin.h" "$libdir/libacereader.so" | sort)
if [[ $found != "$expected" ]]; then
    echo "FAIL: installed files differ"
    diff <(echo "$expected") <(echo "$found")
    exit 1
fi

# Moved elsewhere, the installation still works as a whole.
mv "$root" "$stage/moved"
cd "$stage" && echo "installed" > file.txt
"$acewrite" archive.ace file.txt >/dev/null || { echo "FAIL: acewrite failed"; exit 1; }
listing=$("$stage/moved/$bindir/acehost" list archive.ace) || { echo "FAIL: installed acehost failed: $listing"; exit 1; }
grep -q 'file\.txt' <<<"$listing" || { echo "FAIL: installed acehost did not list file.txt"; echo "$listing"; exit 1; }
echo "ok: install layout, and the installed acehost lists an archive"
