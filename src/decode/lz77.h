// The LZ77 block decoder: blocks of main and length symbols decoded into
// the dictionary ring.
#pragma once

#include <cstdint>

#include "decode/code_table.h"

struct DistanceHistory {
    uint32_t distances[4];
    int16_t index; // slot of the most recent distance; age a is slot (index - a) mod 4
};

inline constexpr int kEntryWidthShift = 9; // symbols are below 512, placed widths at most 11

struct Lz77Decoder {
    CodeTable mainCode;
    CodeTable lengthCode;
    int16_t blockSymbolsLeft; // 0: a block header comes before the next symbol
    int16_t produced;
    int16_t limit; // decoding stops before the next symbol once produced reaches it
    // Each lookup entry's symbol with that symbol's width in one value
    // (symbol | width << kEntryWidthShift), built with every block: one load
    // per symbol instead of two for the fast form of the decoder.
    uint16_t mainEntries[1 << kLookupBits];
    uint16_t lengthEntries[1 << kLookupBits];
};

extern DistanceHistory g_history;
extern Lz77Decoder g_lz;

bool StartBlock();
// Decodes until produced reaches limit or a block cannot be started.
void DecodeSymbols();
// The same decoding step by step on the global records, through SkipBits,
// PutByte and CopyMatch: the reference DecodeSymbols must equal.
void DecodeSymbolsPlain();
void PutByte(uint8_t byte);
void CopyMatch(uint32_t back, uint32_t length);
