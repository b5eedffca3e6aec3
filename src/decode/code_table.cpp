// Receiving transmitted code tables and building their lookups.
#include "decode/code_table.h"

#include <cstring>

namespace {

static_assert(kMainSymbols - 1 < (1 << 9), "n is sent in 9 bits");

// Reads k bits (1..21) through the window.
uint32_t ReadBits(BitReader& reader, int k) {
    uint32_t value = PeekBits(reader, k);
    SkipBits(reader, k);
    return value;
}

// The plain form clears the whole lookup before it builds the width code's
// table in its first entries.
struct PlainTables {
    static void Clear(uint16_t* lookup, int bits) { std::memset(lookup, 0, sizeof(uint16_t) << bits); }
    static bool Build(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                      const PackedLookup* packed) {
        return BuildLookupPlain(sort, bits, count, widths, lookup, packed);
    }
};

// The fast form clears only the width code's entries; the final build
// writes the zeros beyond them where it leaves an entry as it was, which
// a table that fills the lookup (every valid one) never does.
struct FastTables {
    static void Clear(uint16_t* lookup, int) { std::memset(lookup, 0, sizeof(uint16_t) << kWidthCodeBits); }
    static bool Build(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                      const PackedLookup* packed) {
        return BuildLookup(sort, bits, count, widths, lookup, packed, uint32_t{1} << kWidthCodeBits);
    }
};

template <typename Tables>
bool Read(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol,
          const PackedLookup* packed) {
    static_assert(kWidthCodeBits <= kLookupBits, "the width code's table lies inside the lookup");
    std::memset(widths, 0, static_cast<size_t>(maxSymbol) + 1);
    Tables::Clear(lookup, bits);

    int n = static_cast<int>(ReadBits(reader, 9));
    if (n > maxSymbol) n = maxSymbol;
    const uint8_t lower = static_cast<uint8_t>(ReadBits(reader, 4));
    const int upper = static_cast<int>(ReadBits(reader, 4));
    uint8_t* codeWidths = sort.widthCodeWidths;
    for (int k = 0; k <= upper; ++k) codeWidths[k] = static_cast<uint8_t>(ReadBits(reader, 3));

    // The width code's table lives in the first 128 entries of the same
    // lookup; the final build below does not clear it again.
    if (!Tables::Build(sort, kWidthCodeBits, upper, codeWidths, lookup, nullptr)) return false;

    // Width-code symbols below upper are width values; upper starts a run of
    // zeros whose part beyond n is dropped. Every pass advances j, so this ends.
    int j = 0;
    while (j <= n) {
        const uint16_t symbol = lookup[PeekBits(reader, kWidthCodeBits)];
        SkipBits(reader, codeWidths[symbol]);
        if (symbol < upper) {
            widths[j++] = static_cast<uint8_t>(symbol);
        } else {
            for (uint32_t run = ReadBits(reader, 4) + 4; run > 0 && j <= n; --run) widths[j++] = 0;
        }
    }

    // The values are differences to the previous width, modulo upper. Each
    // value and each sum so far is below upper, so the modulo of their sum
    // is one conditional subtraction rather than a division.
    if (upper != 0) {
        for (j = 1; j <= n; ++j) {
            const int sum = widths[j - 1] + widths[j];
            widths[j] = static_cast<uint8_t>(sum >= upper ? sum - upper : sum);
        }
    }
    for (j = 0; j <= n; ++j)
        if (widths[j] != 0) widths[j] = static_cast<uint8_t>(widths[j] + lower);

    return Tables::Build(sort, bits, n, widths, lookup, packed);
}

} // namespace

bool ReadCodeTable(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol,
                   const PackedLookup* packed) {
    return Read<FastTables>(reader, sort, bits, lookup, widths, maxSymbol, packed);
}

bool ReadCodeTablePlain(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths,
                        int maxSymbol, const PackedLookup* packed) {
    return Read<PlainTables>(reader, sort, bits, lookup, widths, maxSymbol, packed);
}
