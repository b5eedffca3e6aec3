// Archive comments: found in the tail of the header record, decoded in
// place there (no buffer of their own) and copied into the host's buffer.
//
// A packed comment is a 15-bit declared length, one transmitted code table
// for symbols 0..282, then one code per symbol: 0..255 a literal byte,
// 256 + k a copy of k + 2 bytes from the position the context predicts
// (the start of the last symbol whose two preceding bytes had the same
// signed sum).
#pragma once

#include <cstdint>

// Signed 8-bit sums of two bytes, -256..254, indexed as sum + 256.
inline constexpr int kContextSums = 511;
inline constexpr int kContextBias = 256;
inline constexpr int kMaxCommentMatch = 28;
inline constexpr uint32_t kMaxDeclaredLength = (1u << 15) - 1;

// The decoding step of GetComment: text (textSize >= 1 bytes, terminator
// included) receives the comment of the header in the record, if it has
// one, and is then wholly written; without a comment it is left as it is.
// Reads nothing from the archive file and reports nothing.
void ReadComment(char* text, int32_t textSize);

// Decodes the packedLength bytes at the start of commentArea (capacity
// bytes of storage, capacity >= 1, packedLength <= capacity) in place and
// terminates the text; it has at most capacity - 1 bytes.
void DecodeComment(uint8_t* commentArea, int32_t capacity, uint32_t packedLength);
