// The LZ77 block decoder: blocks of main and length symbols decoded into
// the dictionary ring.
#pragma once

#include <cstdint>

#include "decode/code_table.h"

struct Decoder;

struct DistanceHistory {
    uint32_t distances[4];
    int16_t index; // slot of the most recent distance; age a is slot (index - a) mod 4
};

// A lookup entry of the fast decoder: symbol << kEntrySymbolShift | width.
// The width is the low byte, so that consuming it is one shift by that byte.
inline constexpr int kEntrySymbolShift = 8;

struct Lz77Decoder {
    CodeTable mainCode;
    CodeTable lengthCode;
    int16_t blockSymbolsLeft; // 0: a block header comes before the next symbol
    int16_t produced;
    int16_t limit; // decoding stops before the next symbol once produced reaches it
    // Each lookup entry's symbol with that symbol's width in one value,
    // built with every block: one load per code for the fast form of the
    // decoder instead of two.
    uint32_t mainEntries[1 << kLookupBits];
    uint32_t lengthEntries[1 << kLookupBits];
};

bool StartBlock(Decoder& d);
// Decodes until produced reaches limit or a block cannot be started.
void DecodeSymbols(Decoder& d);
// The same decoding step by step on the decoder's records, through
// SkipBits, PutByte and CopyMatch: the reference DecodeSymbols must equal.
void DecodeSymbolsPlain(Decoder& d);
void PutByte(Decoder& d, uint8_t byte);
void CopyMatch(Decoder& d, uint32_t back, uint32_t length);
