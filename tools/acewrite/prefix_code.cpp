#include "acewrite/prefix_code.h"

#include <stdexcept>
#include <string>

#include "decode/canonical_code.h"

namespace acewrite {

// The decoder's partition sort decides the order of equal widths, so the
// codes are read back from the lookup that BuildLookup itself fills: a
// symbol of width w whose first entry is at index i has the w-bit code
// i >> (bits - w). The decoder consumes the width BuildLookup leaves in the
// widths array: 1 for a lone symbol, which is written as width 1 so that
// its entries start at 0 and its one-bit code is 0.
bool AssignCodes(const uint8_t* widths, int highestSymbol, int bits, PrefixCode& code) {
    if (highestSymbol < 0 || highestSymbol >= kMaxCodeSymbols || bits < 1 || bits > kLookupBits) {
        throw std::invalid_argument("AssignCodes: symbol count or index bits out of range");
    }
    uint8_t consumed[kMaxCodeSymbols] = {};
    uint16_t lookup[1 << kLookupBits];
    const uint16_t unfilled = 0xFFFF;
    for (int i = 0; i < (1 << bits); ++i) lookup[i] = unfilled;
    for (int s = 0; s <= highestSymbol; ++s) consumed[s] = widths[s];
    for (int s = 0; s < kMaxCodeSymbols; ++s) {
        code.widths[s] = 0;
        code.codes[s] = 0;
    }
    SortScratch sort;
    if (!BuildLookup(sort, bits, highestSymbol, consumed, lookup)) return false;
    for (int i = (1 << bits) - 1; i >= 0; --i) {
        const uint16_t s = lookup[i];
        // A lone symbol sent wider than 1 would decode only before zero bits.
        if (s == unfilled || widths[s] == 0 || consumed[s] != widths[s]) continue;
        code.widths[s] = consumed[s];
        code.codes[s] = static_cast<uint16_t>(i >> (bits - widths[s]));
    }
    return true;
}

void PutSymbol(BitWriter& out, const PrefixCode& code, int symbol) {
    if (symbol < 0 || symbol >= kMaxCodeSymbols || code.widths[symbol] == 0) {
        throw std::logic_error("PutSymbol: symbol " + std::to_string(symbol) + " has no code");
    }
    out.Put(code.codes[symbol], code.widths[symbol]);
}

} // namespace acewrite
