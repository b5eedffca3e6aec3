#!/usr/bin/env bash
# Every C and C++ source of the project is named in a CMakeLists.txt: in the
# one of its own directory or of a directory above it, as a path relative
# to that directory, with or without its extension (a test's name). The
# lists are written out, so a new file that no list names would otherwise
# go unbuilt without a word.
set -euo pipefail
root=$1
cd "$root"
missing=0
while IFS= read -r file; do
    dir=$(dirname "$file")
    found=0
    while :; do
        if [[ -f $dir/CMakeLists.txt ]]; then
            rel=${file#"$dir"/}
            if grep -qwF -e "$rel" -e "${rel%.*}" "$dir/CMakeLists.txt"; then
                found=1
                break
            fi
        fi
        [[ $dir == . ]] && break
        dir=$(dirname "$dir")
    done
    if ((!found)); then
        echo "not in any CMakeLists.txt: $file"
        missing=1
    fi
done < <(find src host tools bench fuzz tests -path tests/data -prune -o -type f \( -name '*.c' -o -name '*.cpp' \) -print |
    sort)
exit $missing
