// The LZ77 block decoder: blocks of main and length symbols decoded into
// the dictionary ring.
#pragma once

#include <cstdint>

#include "decode/code_table.h"

struct DistanceHistory {
    uint32_t distances[4];
    int16_t index; // slot of the most recent distance; age a is slot (index - a) mod 4
};

struct Lz77Decoder {
    CodeTable mainCode;
    CodeTable lengthCode;
    int16_t blockSymbolsLeft; // 0: a block header comes before the next symbol
    int16_t produced;
    int16_t limit; // decoding stops before the next symbol once produced reaches it
};

extern DistanceHistory g_history;
extern Lz77Decoder g_lz;

bool StartBlock();
void DecodeSymbols();
void PutByte(uint8_t byte);
void CopyMatch(uint32_t back, uint32_t length);
