/*
 * Turns block symbols into packed bits: widths come from the caller or from the symbols'
 * frequencies, codes are built from them, and tables, count and symbols follow in that order.
 * Blocks share one bit writer and only the last is padded, so a block may start in the middle of a
 * word.
 */
#include "acewrite/block_writer.h"

#include <stdexcept>

#include "acewrite/code_table_writer.h"
#include "acewrite/huffman.h"
#include "decode/canonical_code.h"

namespace acewrite {

BlockWidths WidthsFor(std::span<const BlockSymbol> symbols) {
    uint32_t mainFreqs[kMainSymbolCount] = {};
    uint32_t lengthFreqs[kLengthSymbolCount] = {};
    for (const BlockSymbol& s : symbols) {
        ++mainFreqs[s.main];
        // A literal has no length symbol in the stream; counting its zero would skew the length
        // code.
        if (s.main >= kFirstRepeatSymbol) ++lengthFreqs[s.length];
    }
    BlockWidths widths;
    LimitedCodeWidths(mainFreqs, kMainSymbolCount, kLookupBits, widths.main);
    LimitedCodeWidths(lengthFreqs, kLengthSymbolCount, kLookupBits, widths.length);
    return widths;
}

void WriteBlock(BitWriter& out, std::span<const BlockSymbol> symbols, const BlockWidths& widths) {
    // A count of 0 would make the decoder take 65536 symbols from the block.
    if (symbols.empty() || symbols.size() > kMaxBlockSymbols) {
        throw std::invalid_argument("WriteBlock: a block holds 1 to 32767 symbols");
    }
    PrefixCode mainCode, lengthCode;
    // Both codes are built before the first bit goes out, so widths refused here leave the stream
    // untouched.
    if (!CodesOfTable(widths.main, kMainSymbolCount - 1, mainCode) ||
        !CodesOfTable(widths.length, kLengthSymbolCount - 1, lengthCode)) {
        throw std::invalid_argument("WriteBlock: the decoder cannot build these tables");
    }
    WriteCodeTable(out, widths.main, kMainSymbolCount - 1);
    WriteCodeTable(out, widths.length, kLengthSymbolCount - 1);
    out.Put(static_cast<uint32_t>(symbols.size()), 15);
    for (const BlockSymbol& s : symbols) {
        PutSymbol(out, mainCode, s.main);
        if (s.main < kFirstRepeatSymbol) continue;
        // Repeats and distances 0 and 1 put no bits here; d = 300 (main symbol 269) puts 44 in 8
        // bits.
        out.Put(s.extra, ExtraBits(s.main));
        PutSymbol(out, lengthCode, s.length);
    }
}

std::vector<uint8_t> WriteRawBlocks(const std::vector<RawBlock>& blocks) {
    BitWriter out;
    for (const RawBlock& block : blocks) {
        WriteBlock(out, block.symbols, block.widths ? *block.widths : WidthsFor(block.symbols));
    }
    return out.Finish();
}

} // namespace acewrite
