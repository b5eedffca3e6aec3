// The codes a decoder assigns to a table of widths, for writing symbols.
#pragma once

#include <cstdint>

#include "acewrite/bit_writer.h"

namespace acewrite {

inline constexpr int kMaxCodeSymbols = 283;

struct PrefixCode {
    // Per symbol: the bits the decoder consumes for it and their value, or
    // width 0 when the decoder cannot decode the symbol.
    uint8_t widths[kMaxCodeSymbols];
    uint16_t codes[kMaxCodeSymbols];
};

// The codes of symbols 0..highestSymbol with the given widths, exactly as
// the decoder's BuildLookup with the given index bits places them. False
// when BuildLookup fails (a placed width above bits). Safe to call from
// several threads at once.
bool AssignCodes(const uint8_t* widths, int highestSymbol, int bits, PrefixCode& code);

// Writes one symbol's code; throws std::logic_error for a symbol the code
// cannot express.
void PutSymbol(BitWriter& out, const PrefixCode& code, int symbol);

} // namespace acewrite
