#!/bin/sh
# Instructions per output byte of the bench's passes, counted by callgrind:
# the same from run to run, where timings on a shared machine are not.
# Only the pass itself is counted (callgrind's --toggle-collect on the
# function that runs it), not the loading of the cache.
#
# usage: bench/instructions.sh [--build DIR] [--size-mb N] [--top N] [FIGURE...]
#   FIGURE: decode solid stored zlib libdeflate read-crc listing (default:
#   decode solid stored zlib libdeflate); --top N also lists the N functions
#   with the most instructions of their own (where the time goes).
set -eu

build=build/native
size=8
top=0
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --size-mb) size=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    -*) echo "usage: $0 [--build DIR] [--size-mb N] [--top N] [FIGURE...]" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || set -- decode solid stored zlib libdeflate

bench=$build/acereader_bench
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 2; }
[ -x "$bench" ] || { echo "$0: $bench not built (configure with -DACEREADER_BENCH=ON)" >&2; exit 2; }
"$bench" --size-mb "$size" --prepare

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "instructions per output byte, corpus of $size MB (per entry for listing)"
for figure in "$@"; do
    case $figure in
    decode | solid | stored) pass='bench::DecodeArchive*' ;;
    zlib) pass='bench::InflateCorpus*' ;;
    libdeflate) pass='bench::LibdeflateCorpus*' ;;
    read-crc) pass='bench::ReadAndCrc*' ;;
    listing) pass='bench::ListArchive*' ;;
    *) echo "$0: unknown figure $figure" >&2; exit 2 ;;
    esac
    out=$tmp/callgrind.$figure
    if ! valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect="$pass" \
        "$bench" --size-mb "$size" --pass "$figure" >"$tmp/work" 2>"$tmp/log"; then
        echo "$figure: the pass failed:" >&2
        tail -5 "$tmp/log" >&2
        exit 1
    fi
    work=$(awk '{ print $2 }' "$tmp/work")
    unit=bytes
    [ "$figure" = listing ] && unit=entries
    instructions=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
    awk -v f="$figure" -v i="$instructions" -v w="$work" -v u="$unit" \
        'BEGIN { printf "%-12s %8.2f   (%d instructions, %d %s)\n", f, i / w, i, w, u }'
    if [ "$top" -gt 0 ]; then
        callgrind_annotate --auto=no "$out" 2>/dev/null | grep -E '^ *[0-9,]+ +\(' | grep -v 'PROGRAM TOTALS' |
            head -n "$top" | sed -e 's/ \[[^]]*\]$//' -e 's/^/    /'
    fi
done
