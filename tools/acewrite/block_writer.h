// Writes LZ77 blocks: the main and length tables, the 15-bit symbol count
// and the symbols with their extra bits and length symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/block_symbol.h"

namespace acewrite {

struct BlockWidths {
    uint8_t main[kMainSymbolCount];
    uint8_t length[kLengthSymbolCount];
};

// Optimal widths of at most 11 bits for the symbols' frequencies.
BlockWidths WidthsFor(std::span<const BlockSymbol> symbols);

// Writes one block of 1..32767 symbols with these widths. Throws when a
// symbol has no code in the tables as the decoder builds them.
void WriteBlock(BitWriter& out, std::span<const BlockSymbol> symbols, const BlockWidths& widths);

// A block as a test wants it: chosen symbols, and widths unless they are
// derived from the symbols.
struct RawBlock {
    std::vector<BlockSymbol> symbols;
    std::optional<BlockWidths> widths;
};

// The packed data of these blocks, back to back.
std::vector<uint8_t> WriteRawBlocks(const std::vector<RawBlock>& blocks);

} // namespace acewrite
