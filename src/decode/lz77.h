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

struct Lz77Decoder {
    CodeTable mainCode;
    CodeTable lengthCode;
    int16_t blockSymbolsLeft; // 0: a block header comes before the next symbol
    int16_t produced;
    int16_t limit; // decoding stops before the next symbol once produced reaches it
    // Each lookup entry's symbol with what decoding it takes (its width,
    // extra bits, length base) in one value, built with every block: one
    // load per code for the fast form of the decoder instead of several.
    uint32_t mainEntries[1 << kLookupBits];
    uint32_t lengthEntries[1 << kLookupBits];
};

bool StartBlock(Decoder& d);
// Decodes until produced reaches limit or a block cannot be started.
void DecodeSymbols(Decoder& d);
// The same decoding step by step on the decoder's records, through
// SkipBits, PutByte and CopyMatch: the reference DecodeSymbols must equal.
void DecodeSymbolsPlain(Decoder& d);
// The fast form's run is compiled for the baseline instruction set and once
// more for CPUs with BMI2, and a run written for 32-bit x86 (which works
// on any CPU) for the baseline and for CPUs with SSE2; the best this CPU has
// is taken, unless one is selected (tests compare each with the plain form).
enum class FastRun { Portable, Bmi2, I686, I686Sse2 };
inline constexpr FastRun kFastRuns[] = {FastRun::Portable, FastRun::Bmi2, FastRun::I686, FastRun::I686Sse2};
const char* FastRunName(FastRun run);
// False, and the choice unchanged, when this CPU or build lacks it.
bool SelectFastRun(FastRun run);
void PutByte(Decoder& d, uint8_t byte);
void CopyMatch(Decoder& d, uint32_t back, uint32_t length);
