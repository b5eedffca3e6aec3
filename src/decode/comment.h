// The comment decoder. A comment is decoded in place, in the area that
// holds its packed bytes (archive/comment_area.h finds it in a header), so
// it needs no buffer of its own.
//
// A packed comment is a 15-bit declared length, one transmitted code table
// for symbols 0..282, then one code per symbol: 0..255 a literal byte,
// 256 + k a copy of k + 2 bytes from the position the context predicts
// (the start of the last symbol whose two preceding bytes had the same
// signed sum).
#pragma once

#include <cstdint>

struct Decoder;

// Signed 8-bit sums of two bytes, -256..254, indexed as sum + 256.
inline constexpr int kContextSums = 511;
inline constexpr int kContextBias = 256;
inline constexpr int kMaxCommentMatch = 28;
inline constexpr uint32_t kMaxDeclaredLength = (1u << 15) - 1;

// The largest area a comment can have: what is left of the larger header
// tail behind its size field.
inline constexpr int32_t kMaxCommentCapacity = 2025;

// Decodes the packedLength bytes at the start of commentArea (capacity
// bytes of storage, 1 <= capacity <= kMaxCommentCapacity, packedLength <=
// capacity) in place and terminates the text; it has at most capacity - 1
// bytes. Uses the decoder's bit reader, sort and main table, on the bit
// buffer of the call state it is bound to; reports nothing.
void DecodeComment(Decoder& d, uint8_t* commentArea, int32_t capacity, uint32_t packedLength);
