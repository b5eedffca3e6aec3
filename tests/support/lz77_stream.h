// Hand-built compressed streams with exact symbols: blocks with chosen code
// widths, literals, repeats of an age and new distances, written with the
// decoder's own code assignment (acewrite's table writer).
#pragma once

#include <cstdint>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/prefix_code.h"

class Lz77Stream {
public:
    // Widths in which every main symbol (9 bits) and every length symbol
    // (8 bits) has a code.
    static std::vector<uint8_t> FlatMainWidths();
    static std::vector<uint8_t> FlatLengthWidths();

    // A block header: both tables, then the 15-bit symbol count.
    void StartBlock(uint32_t symbolCount, const std::vector<uint8_t>& mainWidths = FlatMainWidths(),
                    const std::vector<uint8_t>& lengthWidths = FlatLengthWidths());
    void Literal(uint8_t byte) { Main(byte); }
    void Literals(const std::vector<uint8_t>& bytes) {
        for (uint8_t byte : bytes) Literal(byte);
    }
    // Main symbol 256 + age, then the length symbol.
    void Repeat(int age, int lengthSymbol);
    // Main symbol 260..282 for distance d (its extra bits), then the length symbol.
    void NewDistance(uint32_t d, int lengthSymbol);
    // Any main symbol, bare.
    void Main(int symbol);
    void Length(int symbol);

    std::vector<uint8_t> Finish() { return bits.Finish(); }

    acewrite::BitWriter bits;
    acewrite::PrefixCode mainCode{};
    acewrite::PrefixCode lengthCode{};
};

// The length base of a new distance d.
inline uint32_t LengthBase(uint32_t d) { return d <= 255 ? 2 : d <= 8191 ? 3 : 4; }
