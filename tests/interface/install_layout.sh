#!/usr/bin/env bash
# What `cmake --install` puts into a staging directory: the library with its
# versioned names, the public header, the pkg-config file, the CMake package,
# acehost with its manual page, JSON schema and bash completion, nothing else (no acewrite, no test libraries); and the
# installed acehost finds the installed plug-in by its SONAME and lists an
# archive.
# Usage: install_layout.sh CMAKE BUILD-DIR BINDIR LIBDIR INCLUDEDIR ACEWRITE VERSION CONFIG MANDIR DATADIR
set -u
cmake=$1 build=$2 bindir=$3 libdir=$4 includedir=$5 acewrite=$(realpath "$6") version=$7 config=$8
mandir=$9 datadir=${10}
major=${version%%.*}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage "$cmake" --install "$build" --prefix /opt/acereader >/dev/null ||
    { echo "FAIL: cmake --install failed"; exit 1; }
root=$stage/opt/acereader
found=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(printf '%s\n' "$bindir/acehost" "$includedir/acereader/plugin.h" \
    "$libdir/libacereader.so" "$libdir/libacereader.so.$major" "$libdir/libacereader.so.$version" \
    "$libdir/pkgconfig/acereader.pc" "$libdir/cmake/acereader/acereader-config.cmake" \
    "$libdir/cmake/acereader/acereader-config-version.cmake" "$libdir/cmake/acereader/acereader-targets.cmake" \
    "$libdir/cmake/acereader/acereader-targets-$config.cmake" \
    "$mandir/man1/acehost.1" "$datadir/doc/acereader/json.md" "$datadir/bash-completion/completions/acehost" |
    sort)
if [[ $found != "$expected" ]]; then
    echo "FAIL: installed files differ"
    diff <(echo "$expected") <(echo "$found")
    exit 1
fi
# The development link, the SONAME link and the library itself.
for link in "libacereader.so libacereader.so.$major" "libacereader.so.$major libacereader.so.$version"; do
    read -r name target <<<"$link"
    [[ $(readlink "$root/$libdir/$name") == "$target" ]] ||
        { echo "FAIL: $libdir/$name does not link to $target"; exit 1; }
done
[[ -f $root/$libdir/libacereader.so.$version && ! -L $root/$libdir/libacereader.so.$version ]] ||
    { echo "FAIL: $libdir/libacereader.so.$version is not the library file"; exit 1; }

# Moved elsewhere, the installation still works as a whole; without the
# development link too, as a run-time package installs it.
mv "$root" "$stage/moved"
rm "$stage/moved/$libdir/libacereader.so"
cd "$stage" && echo "installed" > file.txt
"$acewrite" archive.ace file.txt >/dev/null || { echo "FAIL: acewrite failed"; exit 1; }
listing=$("$stage/moved/$bindir/acehost" list archive.ace) || { echo "FAIL: installed acehost failed: $listing"; exit 1; }
grep -q 'file\.txt' <<<"$listing" || { echo "FAIL: installed acehost did not list file.txt"; echo "$listing"; exit 1; }
echo "ok: install layout, and the installed acehost lists an archive"
