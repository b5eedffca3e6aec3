// The canonical code assignment: from a table of code widths to the direct
// lookup indexed by the next bits of the stream. Codes are canonical in the
// order the partition sort leaves the symbols in, so the sort is part of
// the format. The archive writer (acewrite) assigns its codes with this
// same routine.
#pragma once

#include <cstdint>

inline constexpr int kLookupBits = 11;
inline constexpr int kMainSymbols = 283;   // 0..255 literals, 256..282 repeats and distances
inline constexpr int kLengthSymbols = 256;
inline constexpr int kWidthCodeBits = 7;

// The sort's working storage; one per user, passed in. The plain form
// sorts sortWidths and moves sortSymbols along; the fast form sorts
// sortKeys, each a width and its symbol in one value (SortKey), and counts
// the keys of each width in widthCounts (the last entry also those wider).
inline constexpr int kCountedWidths = 32;
struct SortScratch {
    uint8_t widthCodeWidths[16];
    uint8_t sortWidths[kMainSymbols + 1];
    uint16_t sortSymbols[kMainSymbols];
    uint32_t sortKeys[kMainSymbols];
    uint16_t widthCounts[kCountedWidths];
};

inline constexpr uint32_t SortKey(uint32_t width, uint32_t symbol) { return width << 16 | symbol; }

// A second lookup of packed entries, filled beside the symbol lookup by the
// same placement: entry i is parts[symbol] + the symbol's width, for the
// symbol lookup entry i ends up with (also where the build leaves an entry
// as it was).
struct PackedLookup {
    const uint32_t* parts; // per symbol
    uint32_t* entries;
};

// Builds the lookup (and, given one, the packed lookup) for symbols
// 0..count (count is the highest symbol), with bits at most kLookupBits.
// May set one width to 1 when fewer than two symbols occur. False when a
// placed symbol is wider than bits.
// The fast form: the sort on packed keys, the entries filled by wide
// stores. Lookup entries from clearFrom on count as zeros whatever they
// hold: the build writes those zeros where it leaves an entry as it was, so
// that a caller who wants a cleared lookup pays only for a table that does
// not fill it.
bool BuildLookup(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                 const PackedLookup* packed = nullptr, uint32_t clearFrom = uint32_t{1} << kLookupBits);
// The same for widths whose keys and counts the caller made as it wrote
// them: sortKeys[k] is SortKey(widths[k], k) for k = 0..count, and
// widthCounts counts them.
bool BuildLookupOfKeys(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                       const PackedLookup* packed, uint32_t clearFrom);
// The same step by step: the reference BuildLookup must equal in every
// entry, every width and its result (with nothing to clear).
bool BuildLookupPlain(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                      const PackedLookup* packed = nullptr);
// Sorts sortWidths[lo..hi] into descending order, moving sortSymbols along.
void SortByWidth(SortScratch& sort, int lo, int hi);
// The same exchanges on sortKeys[lo..hi] (width << 16 | symbol).
void SortKeysByWidth(SortScratch& sort, int lo, int hi);

// The fast form stores spans of 16 entries and more by the widest stores
// the CPU has: 8 or 16 bytes, as every CPU the build runs on (16 on
// x86-64), 16 on 32-bit x86 CPUs with SSE2, 32 on those with AVX2. The
// widest is taken unless one is selected (tests compare each with the plain
// form); the list runs from narrowest to widest.
enum class WideFill { Base, Sse2, Avx2 };
inline constexpr WideFill kWideFills[] = {WideFill::Base, WideFill::Sse2, WideFill::Avx2};
// False, and the choice unchanged, when this CPU or build lacks it.
bool SelectWideFill(WideFill fill);
