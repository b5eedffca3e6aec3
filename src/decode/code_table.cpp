// Receiving transmitted code tables and building their lookups. The order
// in which SortByWidth leaves symbols of equal width decides their codes, so
// the sort is this exact partition sort and no other.
#include "decode/code_table.h"

#include <cstring>

#include "decode/bit_reader.h"

SortScratch g_sort;

namespace {

static_assert(kMainSymbols - 1 < (1 << 9), "n is sent in 9 bits");
static_assert(sizeof g_sort.sortWidths > kMainSymbols, "room for the terminator after the last width");

// Reads k bits (1..21) through the window.
uint32_t ReadBits(int k) {
    uint32_t value = PeekBits(k);
    SkipBits(k);
    return value;
}

void Exchange(int a, int b) {
    uint8_t width = g_sort.sortWidths[a];
    g_sort.sortWidths[a] = g_sort.sortWidths[b];
    g_sort.sortWidths[b] = width;
    uint16_t symbol = g_sort.sortSymbols[a];
    g_sort.sortSymbols[a] = g_sort.sortSymbols[b];
    g_sort.sortSymbols[b] = symbol;
}

} // namespace

void SortByWidth(int lo, int hi) {
    uint8_t* widths = g_sort.sortWidths;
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
            Exchange(i, j);
            ++i;
            --j;
        }
    } while (j > i);
    // When the loop ends with i == j, that entry belongs to both ranges.
    if (j > lo) {
        if (j - 1 > lo)
            SortByWidth(lo, j);
        else if (widths[j] > widths[lo])
            Exchange(lo, j);
    }
    if (i < hi) {
        if (i < hi - 1)
            SortByWidth(i, hi);
        else if (widths[hi] > widths[i])
            Exchange(i, hi);
    }
}

bool BuildLookup(int bits, int count, uint8_t* widths, uint16_t* lookup) {
    std::memcpy(g_sort.sortWidths, widths, static_cast<size_t>(count) + 1);
    if (count > 0) {
        for (int k = 0; k <= count; ++k) g_sort.sortSymbols[k] = static_cast<uint16_t>(k);
        SortByWidth(0, count);
    } else {
        g_sort.sortSymbols[0] = 0;
    }
    g_sort.sortWidths[count + 1] = 0;
    int used = 0;
    while (g_sort.sortWidths[used] != 0) ++used;

    // Fewer than two symbols: the one there is (or the one the sort left
    // first) is sent with one bit. Only the caller's width changes; the
    // sorted copy keeps its width for the placement below.
    if (used < 2) {
        widths[g_sort.sortSymbols[0]] = 1;
        if (used == 0) used = 1;
    }

    // Shortest codes first: the widths met never decrease, so pos is always a
    // multiple of the span about to be filled and the fill ends at the table's end.
    const uint32_t tableSize = uint32_t{1} << bits;
    uint32_t pos = 0;
    for (int k = used - 1; k >= 0 && pos < tableSize; --k) {
        int width = g_sort.sortWidths[k];
        if (width > bits) return false;
        uint32_t span = uint32_t{1} << (bits - width);
        for (uint32_t e = 0; e < span; ++e) lookup[pos + e] = g_sort.sortSymbols[k];
        pos += span;
    }
    return true;
}

bool ReadCodeTable(int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol) {
    std::memset(widths, 0, static_cast<size_t>(maxSymbol) + 1);
    std::memset(lookup, 0, sizeof(uint16_t) << bits);

    int n = static_cast<int>(ReadBits(9));
    if (n > maxSymbol) n = maxSymbol;
    const uint8_t lower = static_cast<uint8_t>(ReadBits(4));
    const int upper = static_cast<int>(ReadBits(4));
    uint8_t* codeWidths = g_sort.widthCodeWidths;
    for (int k = 0; k <= upper; ++k) codeWidths[k] = static_cast<uint8_t>(ReadBits(3));

    // The width code's table lives in the first 128 entries of the same
    // lookup; the final build below does not clear it again.
    if (!BuildLookup(kWidthCodeBits, upper, codeWidths, lookup)) return false;

    // Width-code symbols below upper are width values; upper starts a run of
    // zeros whose part beyond n is dropped. Every pass advances j, so this ends.
    int j = 0;
    while (j <= n) {
        const uint16_t symbol = lookup[PeekBits(kWidthCodeBits)];
        SkipBits(codeWidths[symbol]);
        if (symbol < upper) {
            widths[j++] = static_cast<uint8_t>(symbol);
        } else {
            for (uint32_t run = ReadBits(4) + 4; run > 0 && j <= n; --run) widths[j++] = 0;
        }
    }

    // The values are differences to the previous width, modulo upper.
    if (upper != 0)
        for (j = 1; j <= n; ++j) widths[j] = static_cast<uint8_t>((widths[j - 1] + widths[j]) % upper);
    for (j = 0; j <= n; ++j)
        if (widths[j] != 0) widths[j] = static_cast<uint8_t>(widths[j] + lower);

    return BuildLookup(bits, n, widths, lookup);
}
