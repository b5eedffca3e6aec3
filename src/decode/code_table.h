// Prefix-code tables: receiving a transmitted table of code widths and
// building the direct lookup indexed by the next bits of the stream. Codes
// are canonical in the order the partition sort leaves the symbols in.
#pragma once

#include <cstdint>

inline constexpr int kLookupBits = 11;
inline constexpr int kMainSymbols = 283;   // 0..255 literals, 256..282 repeats and distances
inline constexpr int kLengthSymbols = 256;
inline constexpr int kWidthCodeBits = 7;

struct CodeTable {
    uint8_t widths[kMainSymbols]; // the length table uses the first 256
    uint16_t lookup[1 << kLookupBits];
};

// The sort's scratch, one instance.
struct SortScratch {
    uint8_t widthCodeWidths[16];
    uint8_t sortWidths[kMainSymbols + 1];
    uint16_t sortSymbols[kMainSymbols];
};

extern SortScratch g_sort;

// Reads one transmitted table through the bit reader and builds its lookup.
bool ReadCodeTable(int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol);
// Builds the lookup for symbols 0..count (count is the highest symbol). May
// set one width to 1 when fewer than two symbols occur. False when a placed
// symbol is wider than bits.
bool BuildLookup(int bits, int count, uint8_t* widths, uint16_t* lookup);
// Sorts sortWidths[lo..hi] into descending order, moving sortSymbols along.
void SortByWidth(int lo, int hi);
