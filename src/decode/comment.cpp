// The comment decoder (comment.h).
#include "decode/comment.h"

#include <cstring>

#include "archive/header.h"
#include "decode/bit_reader.h"
#include "decode/code_table.h"
#include "decode/lz77.h"

namespace {

// The comment area starts after the variable part of the header and its
// 2-byte size field, and runs to the end of the tail.
constexpr int32_t kSizeFieldBytes = 2;
constexpr int32_t kMaxCapacity = static_cast<int32_t>(kArchiveTailSize) - kSizeFieldBytes;

// Refilling would read the archive file, so a comment must never consume
// bits beyond word 1021. The longest stream a capacity allows: the length,
// a table header with 16 width-code widths, 283 passes of a width symbol
// (at most 7 bits) with a run length (4 bits), and one symbol of at most
// 11 bits for each of at most capacity - 1 bytes (every symbol produces
// at least one byte).
constexpr int32_t kMaxTableBits = 9 + 4 + 4 + 16 * 3 + kMainSymbols * (kWidthCodeBits + 4);
constexpr int32_t kMaxCommentBits = 15 + kMaxTableBits + (kMaxCapacity - 1) * kLookupBits;
static_assert(kMaxCommentBits <= kRefillWord * 32, "a comment never makes the bit reader refill");
static_assert(kMaxCapacity <= static_cast<int32_t>(kStartBytes), "a whole comment area fits the bit reader");

int ContextIndex(const uint8_t* area, uint32_t i) {
    return static_cast<int8_t>(area[i - 1]) + static_cast<int8_t>(area[i - 2]) + kContextBias;
}

} // namespace

void DecodeComment(uint8_t* commentArea, int32_t capacity, uint32_t packedLength) {
    uint16_t contextTable[kContextSums] = {};
    if (packedLength == 0) {
        commentArea[0] = 0;
        return;
    }
    StartBitsFromMemory(commentArea, packedLength);
    uint32_t length = PeekBits(15);
    SkipBits(15);
    if (length >= static_cast<uint32_t>(capacity)) length = static_cast<uint32_t>(capacity) - 1;

    CodeTable& code = g_lz.mainCode;
    if (!ReadCodeTable(kLookupBits, code.lookup, code.widths, kMainSymbols - 1)) {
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
        const uint16_t sym = code.lookup[PeekBits(kLookupBits)];
        SkipBits(code.widths[sym]);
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

void ReadComment(char* text, int32_t textSize) {
    if ((g_header.headFlags & kFlagComment) == 0) return;

    uint8_t* tail;
    int32_t variableBytes;
    int32_t tailSize;
    if (g_header.headType == kBlockArchive) {
        tail = g_header.archive.tail;
        variableBytes = g_header.archive.avSize;
        tailSize = static_cast<int32_t>(kArchiveTailSize);
    } else {
        tail = g_header.file.tail;
        variableBytes = g_header.file.nameLength;
        tailSize = static_cast<int32_t>(kFileTailSize);
    }
    const int32_t capacity = tailSize - variableBytes - kSizeFieldBytes;

    // A name that leaves no room for a comment area (capacity 0 or less)
    // gives an empty text; its size field is not read, as it may lie
    // beyond the tail.
    size_t textLength = 0;
    if (capacity > 0) {
        uint8_t* sizeField = tail + variableBytes;
        uint8_t* commentArea = sizeField + kSizeFieldBytes;
        uint32_t packedLength = sizeField[0] | uint32_t{sizeField[1]} << 8;
        if (packedLength > static_cast<uint32_t>(capacity)) packedLength = static_cast<uint32_t>(capacity);
        DecodeComment(commentArea, capacity, packedLength);
        // The text is terminated within the area.
        textLength = std::strlen(reinterpret_cast<const char*>(commentArea));
        if (textLength > static_cast<size_t>(textSize) - 1) textLength = static_cast<size_t>(textSize) - 1;
        std::memcpy(text, commentArea, textLength);
    }
    std::memset(text + textLength, 0, static_cast<size_t>(textSize) - textLength);
}
