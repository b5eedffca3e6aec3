// The canonical code assignment (canonical_code.h). The order in which
// SortByWidth leaves symbols of equal width decides their codes, so the
// sort is this exact partition sort and no other.
#include "decode/canonical_code.h"

#include <cstring>

namespace {

static_assert(sizeof SortScratch::sortWidths > kMainSymbols, "room for the terminator after the last width");

void Exchange(SortScratch& sort, int a, int b) {
    uint8_t width = sort.sortWidths[a];
    sort.sortWidths[a] = sort.sortWidths[b];
    sort.sortWidths[b] = width;
    uint16_t symbol = sort.sortSymbols[a];
    sort.sortSymbols[a] = sort.sortSymbols[b];
    sort.sortSymbols[b] = symbol;
}

} // namespace

void SortByWidth(SortScratch& sort, int lo, int hi) {
    uint8_t* widths = sort.sortWidths;
    int i = lo;
    int j = hi;
    const uint8_t pivot = widths[hi];
    // The first pass always exchanges (i stops at the pivot at the latest,
    // j stops on it), and every later scan is fenced by the last exchange,
    // so i and j stay within lo..hi.
    do {
        while (widths[i] > pivot) ++i;
        while (widths[j] < pivot) --j;
        if (i <= j) {
            Exchange(sort, i, j);
            ++i;
            --j;
        }
    } while (j > i);
    // When the loop ends with i == j, that entry belongs to both ranges.
    if (j > lo) {
        if (j - 1 > lo)
            SortByWidth(sort, lo, j);
        else if (widths[j] > widths[lo])
            Exchange(sort, lo, j);
    }
    if (i < hi) {
        if (i < hi - 1)
            SortByWidth(sort, i, hi);
        else if (widths[hi] > widths[i])
            Exchange(sort, i, hi);
    }
}

bool BuildLookup(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup, const PackedLookup* packed) {
    std::memcpy(sort.sortWidths, widths, static_cast<size_t>(count) + 1);
    if (count > 0) {
        for (int k = 0; k <= count; ++k) sort.sortSymbols[k] = static_cast<uint16_t>(k);
        SortByWidth(sort, 0, count);
    } else {
        sort.sortSymbols[0] = 0;
    }
    sort.sortWidths[count + 1] = 0;
    int used = 0;
    while (sort.sortWidths[used] != 0) ++used;

    // Fewer than two symbols: the one there is (or the one the sort left
    // first) is sent with one bit. Only the caller's width changes; the
    // sorted copy keeps its width for the placement below.
    if (used < 2) {
        widths[sort.sortSymbols[0]] = 1;
        if (used == 0) used = 1;
    }

    // Shortest codes first: the widths met never decrease, so pos is always a
    // multiple of the span about to be filled and the fill ends at the table's end.
    const uint32_t tableSize = uint32_t{1} << bits;
    uint32_t pos = 0;
    for (int k = used - 1; k >= 0 && pos < tableSize; --k) {
        int width = sort.sortWidths[k];
        if (width > bits) return false;
        uint32_t span = uint32_t{1} << (bits - width);
        const uint16_t symbol = sort.sortSymbols[k];
        for (uint32_t e = 0; e < span; ++e) lookup[pos + e] = symbol;
        if (packed) {
            const uint32_t entry = packed->parts[symbol] + widths[symbol];
            for (uint32_t e = 0; e < span; ++e) packed->entries[pos + e] = entry;
        }
        pos += span;
    }
    if (packed)
        for (; pos < tableSize; ++pos) packed->entries[pos] = packed->parts[lookup[pos]] + widths[lookup[pos]];
    return true;
}
