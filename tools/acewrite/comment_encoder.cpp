#include "acewrite/comment_encoder.h"

#include <stdexcept>

#include "acewrite/bit_writer.h"
#include "acewrite/code_table_writer.h"
#include "acewrite/huffman.h"
#include "acewrite/prefix_code.h"
#include "decode/canonical_code.h"
#include "decode/comment.h"

namespace acewrite {

namespace {

constexpr int kFirstMatchSymbol = 256;
constexpr int kMinMatch = 2;

// The symbols of text, decided with the decoder's context table: at each
// symbol start from position 2 on, the source is the position recorded for
// the sum of the two bytes before it, and the position is then recorded.
std::vector<uint16_t> ParseComment(std::span<const uint8_t> text) {
    uint16_t contextTable[kContextSums] = {};
    std::vector<uint16_t> symbols;
    size_t i = 0;
    while (i < text.size()) {
        if (i >= 2) {
            const int s = static_cast<int8_t>(text[i - 1]) + static_cast<int8_t>(text[i - 2]) + kContextBias;
            const size_t src = contextTable[s];
            contextTable[s] = static_cast<uint16_t>(i);
            // The decoder copies byte by byte, so a source running into the
            // match itself repeats what the match has just written: comparing
            // against the text is exact.
            size_t length = 0;
            while (length < kMaxCommentMatch && i + length < text.size() && text[src + length] == text[i + length]) {
                ++length;
            }
            if (length >= kMinMatch) {
                symbols.push_back(static_cast<uint16_t>(kFirstMatchSymbol + length - kMinMatch));
                i += length;
                continue;
            }
        }
        symbols.push_back(text[i]);
        ++i;
    }
    return symbols;
}

} // namespace

std::vector<uint8_t> EncodeComment(std::span<const uint8_t> text) {
    if (text.size() > kMaxCommentText) throw std::invalid_argument("EncodeComment: text longer than 32767 bytes");
    static_assert(kMaxCommentText == kMaxDeclaredLength);
    const std::vector<uint16_t> symbols = ParseComment(text);

    uint32_t freqs[kMainSymbols] = {};
    for (uint16_t symbol : symbols) ++freqs[symbol];
    uint8_t widths[kMainSymbols];
    LimitedCodeWidths(freqs, kMainSymbols, kLookupBits, widths);
    PrefixCode code;
    if (!CodesOfTable(widths, kMainSymbols - 1, code)) {
        throw std::logic_error("EncodeComment: widths the decoder cannot place");
    }

    BitWriter out;
    out.Put(static_cast<uint32_t>(text.size()), 15);
    WriteCodeTable(out, widths, kMainSymbols - 1);
    for (uint16_t symbol : symbols) PutSymbol(out, code, symbol);
    return out.Finish();
}

} // namespace acewrite
