// The comment decoder (comment.h).
#include "decode/comment.h"

#include <cstring>

#include "decode/decoder.h"

namespace {

// Refilling would read beyond the area, so a comment must never consume
// bits beyond word 1021. The longest stream a capacity allows: the length,
// a table header with 16 width-code widths, 283 passes of a width symbol
// (at most 7 bits) with a run length (4 bits), and one symbol of at most
// 11 bits for each of at most capacity - 1 bytes (every symbol produces
// at least one byte).
constexpr int32_t kMaxTableBits = 9 + 4 + 4 + 16 * 3 + kMainSymbols * (kWidthCodeBits + 4);
constexpr int32_t kMaxCommentBits = 15 + kMaxTableBits + (kMaxCommentCapacity - 1) * kLookupBits;
static_assert(kMaxCommentBits <= kRefillWord * 32, "a comment never makes the bit reader refill");
static_assert(kMaxCommentCapacity <= static_cast<int32_t>(kStartBytes), "a whole comment area fits the bit reader");

int ContextIndex(const uint8_t* area, uint32_t i) {
    return static_cast<int8_t>(area[i - 1]) + static_cast<int8_t>(area[i - 2]) + kContextBias;
}

} // namespace

void DecodeComment(Decoder& d, uint8_t* commentArea, int32_t capacity, uint32_t packedLength) {
    uint16_t contextTable[kContextSums] = {};
    if (packedLength == 0) {
        commentArea[0] = 0;
        return;
    }
    BitReader& bits = d.bits;
    // Read only here: a comment never refills (above).
    MemorySource packed{commentArea, packedLength};
    StartBits(bits, d.call->bitBuffer, FromMemory(packed));
    uint32_t length = PeekBits(bits, 15);
    SkipBits(bits, 15);
    if (length >= static_cast<uint32_t>(capacity)) length = static_cast<uint32_t>(capacity) - 1;

    CodeTable& code = d.lz.mainCode;
    if (!ReadCodeTable(bits, d.sort, kLookupBits, code.lookup, code.widths, kMainSymbols - 1)) {
        // A damaged table decodes nothing; the host gets an empty text
        // rather than the packed bytes still lying in the area.
        commentArea[0] = 0;
        return;
    }

    // Before two bytes exist there is no context; such a match copies from
    // position 0, as an unrecorded context does. At position 0 nothing has
    // been produced yet, so such a match writes zeros (which end the host's
    // copy) rather than read the undecoded area.
    uint32_t src = 0;
    uint32_t i = 0;
    while (i < length) {
        if (i >= 2) {
            const int s = ContextIndex(commentArea, i);
            src = contextTable[s];
            contextTable[s] = static_cast<uint16_t>(i);
        }
        const uint16_t sym = code.lookup[PeekBits(bits, kLookupBits)];
        SkipBits(bits, code.widths[sym]);
        if (sym < 256) {
            commentArea[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        int count = sym - 254;
        if (i == 0) {
            commentArea[i++] = 0;
            --count;
        }
        // src < i throughout: recorded positions lie behind i, and both move
        // together, so a copy reads only bytes already produced (some of
        // them written by this same copy when it overlaps).
        for (; count > 0 && i < length; --count) commentArea[i++] = commentArea[src++];
    }
    commentArea[length] = 0;
}
