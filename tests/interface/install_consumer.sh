#!/usr/bin/env bash
# The installed library as a programmer uses it: a small C program is built
# against a DESTDIR installation twice, through pkg-config and through the
# CMake package (find_package(acereader), target acereader::acereader); each
# records the SONAME and lists an archive through the linked library.
# Usage: install_consumer.sh CMAKE BUILD-DIR LIBDIR CC ACEWRITE [CFLAGS]
# (CFLAGS: the build's own, so that a sanitized library links)
set -u
cmake=$1 build=$2 libdir=$3 cc=$4 acewrite=$(realpath "$5") cflags=${6:-}
source_dir=$(cd "$(dirname "$0")/consumer" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

DESTDIR=$stage "$cmake" --install "$build" --prefix /opt/acereader >/dev/null ||
    { echo "FAIL: cmake --install failed"; exit 1; }
prefix=$stage/opt/acereader
cd "$stage" && printf 'one\n' >one.txt && printf 'two\n' >two.txt
"$acewrite" archive.ace one.txt two.txt >/dev/null || { echo "FAIL: acewrite failed"; exit 1; }

# Each consumer: linked with the SONAME, and it lists both entries.
check() {
    local how=$1 program=$2
    local needed listing
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(libacereader[^]]*\)\]$/\1/p')
    [[ $needed == libacereader.so.0 ]] || fail "$how: the consumer needs '$needed', not libacereader.so.0"
    listing=$(LD_LIBRARY_PATH=$prefix/$libdir "$program" archive.ace) || fail "$how: the consumer failed"
    [[ $listing == $'one.txt\ntwo.txt' ]] || fail "$how: the consumer listed '$listing'"
}

flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig PKG_CONFIG_LIBDIR=/nonexistent \
    pkg-config --cflags --libs 'acereader >= 0') || fail "pkg-config does not find acereader"
version=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig PKG_CONFIG_LIBDIR=/nonexistent pkg-config --modversion acereader)
# shellcheck disable=SC2086
if "$cc" $cflags -Wall -Werror -o pc-consumer "$source_dir/consumer.c" $flags; then
    check pkg-config ./pc-consumer
else
    fail "the consumer does not build with pkg-config's flags: $flags"
fi

if "$cmake" -S "$source_dir" -B cmake-consumer -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" \
        -DCMAKE_PREFIX_PATH="$prefix" >cmake.log 2>&1 &&
    "$cmake" --build cmake-consumer >>cmake.log 2>&1; then
    check "CMake package" cmake-consumer/consumer
else
    fail "the consumer does not build with the CMake package"
    cat cmake.log
fi

[[ $status -eq 0 ]] && echo "ok: consumers built with pkg-config and the CMake package (version $version) list an archive"
exit $status
