// Prefix-code tables: receiving a transmitted table of code widths through
// the bit reader and building its lookup (canonical_code.h).
#pragma once

#include <cstdint>

#include "decode/bit_reader.h"
#include "decode/canonical_code.h"

struct CodeTable {
    uint8_t widths[kMainSymbols]; // the length table uses the first 256
    uint16_t lookup[1 << kLookupBits];
};

// Reads one transmitted table through the bit reader and builds its lookup
// (and, given one, the packed lookup of the final table).
bool ReadCodeTable(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol,
                   const PackedLookup* packed = nullptr);
// The same step by step (the lookup cleared whole first, BuildLookupPlain):
// the reference ReadCodeTable must equal in every table entry, every width,
// the bits it consumes and its result.
bool ReadCodeTablePlain(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths,
                        int maxSymbol, const PackedLookup* packed = nullptr);
