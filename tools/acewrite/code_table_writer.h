// Transmits a table of code widths as the decoder's ReadCodeTable reads it.
#pragma once

#include <cstdint>

#include "acewrite/bit_writer.h"
#include "acewrite/prefix_code.h"

namespace acewrite {

// Choices the writer makes itself unless a test pins them (-1: choose).
struct TableLayout {
    int n = -1;     // transmitted highest symbol (9 bits); may exceed highestSymbol
    int lower = -1; // offset of the non-zero widths (4 bits)
    int upper = -1; // width-code modulus and run symbol (4 bits)
};

// Writes widths[0..highestSymbol] (each 0..29) as one transmitted table:
// n, lower, upper, the width code's widths and the width symbols. The
// highest symbol sent is the last non-zero width unless layout.n is given;
// lower, upper and the width code (at most 7 bits, with runs of zero
// differences) are chosen for the fewest bits. Throws std::invalid_argument
// when the widths cannot be sent with the pinned layout.
void WriteCodeTable(BitWriter& out, const uint8_t* widths, int highestSymbol, const TableLayout& layout = {});

// The codes the decoder assigns after reading the table WriteCodeTable
// writes: its lookup is built over symbols 0..min(n, highestSymbol), and
// that count changes how the sort orders equal widths. False when the
// decoder's build fails.
bool CodesOfTable(const uint8_t* widths, int highestSymbol, PrefixCode& code, const TableLayout& layout = {});

} // namespace acewrite
