// Length-limited prefix code widths from symbol frequencies.
#pragma once

#include <cstdint>

namespace acewrite {

// Sets widths[0..count-1] to the widths of an optimal prefix code for
// freqs[0..count-1] in which no width exceeds maxWidth (package-merge).
// Symbols of frequency 0 get width 0. A single used symbol gets width 1, so
// that it has a one-bit code; with no used symbol all widths are 0.
// Requires 2^maxWidth >= the number of used symbols and count <= 512.
void LimitedCodeWidths(const uint32_t* freqs, int count, int maxWidth, uint8_t* widths);

} // namespace acewrite
