/*
 * Builds compressed blocks symbol by symbol for decoder tests. StartBlock writes both code tables
 * and keeps the matching codes, which Main and Length then use, so it must come before any symbol.
 * The number of symbols written is not checked against the count in the header.
 */
#include "support/lz77_stream.h"

#include <stdexcept>

#include "acewrite/code_table_writer.h"

// 283 codes fit into the 512 that 9 bits allow; the 256 length codes use up their 8 bits exactly.
std::vector<uint8_t> Lz77Stream::FlatMainWidths() { return std::vector<uint8_t>(283, 9); }
std::vector<uint8_t> Lz77Stream::FlatLengthWidths() { return std::vector<uint8_t>(256, 8); }

void Lz77Stream::StartBlock(uint32_t symbolCount, const std::vector<uint8_t>& mainWidths,
                            const std::vector<uint8_t>& lengthWidths) {
    // The table functions take the highest symbol, not the number of widths, hence the - 1.
    acewrite::WriteCodeTable(bits, mainWidths.data(), static_cast<int>(mainWidths.size()) - 1);
    acewrite::WriteCodeTable(bits, lengthWidths.data(), static_cast<int>(lengthWidths.size()) - 1);
    if (!acewrite::CodesOfTable(mainWidths.data(), static_cast<int>(mainWidths.size()) - 1, mainCode) ||
        !acewrite::CodesOfTable(lengthWidths.data(), static_cast<int>(lengthWidths.size()) - 1, lengthCode)) {
        throw std::invalid_argument("Lz77Stream: widths the decoder cannot build");
    }
    bits.Put(symbolCount, 15);
}

void Lz77Stream::Main(int symbol) { acewrite::PutSymbol(bits, mainCode, symbol); }
void Lz77Stream::Length(int symbol) { acewrite::PutSymbol(bits, lengthCode, symbol); }

void Lz77Stream::Repeat(int age, int lengthSymbol) {
    Main(256 + age);
    Length(lengthSymbol);
}

void Lz77Stream::NewDistance(uint32_t d, int lengthSymbol) {
    if (d <= 1) {
        Main(260 + static_cast<int>(d));
    } else {
        // For d = 5, e is 2: symbol 263, then the extra value 1 in 2 bits. The last symbol, 282,
        // stands for e = 21, so d must stay below 2^22. Distances 0 and 1 are handled above
        // because they have no extra bits and clz of 0 is undefined.
        int e = 31 - __builtin_clz(d); // d = 2^e + extra, e extra bits
        Main(261 + e);
        bits.Put(d - (uint32_t{1} << e), e);
    }
    Length(lengthSymbol);
}
