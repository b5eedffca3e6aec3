// The bit reader: packed bytes as a bit stream of 32-bit little-endian
// words, each read from bit 31 down, with the next 32 bits always ready in
// `window`. It reads from the source it is started with.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "decode/packed_source.h"

inline constexpr int kBitWords = 1024;
inline constexpr int kRefillWord = 1022;                      // reaching this word refills
inline constexpr uint32_t kStartBytes = kBitWords * 4;        // read at the start
inline constexpr uint32_t kRefillBytes = (kBitWords - 2) * 4; // read at each refill, after words 0 and 1

// The stream as bytes for readers that take 8 bytes at a time: each word's
// bytes from its most significant down, so that the 8 bytes from any byte
// on, read big-endian, are the next 64 bits. Zeros follow the words, for
// reads that look ahead of the last one.
inline constexpr uint32_t kStreamSlack = 8;

// Between operations:
//   buffer     the kStartBytes bytes it was started on, its own
//   words      the kBitWords words it reads: those of buffer, or, where the
//              source's view held the start's bytes, or a refill's bytes and
//              the two words kept before them, the source's bytes (valid
//              until the next refill, the only use of the source while the
//              reader is in use)
//   wordIndex  0..1021, the word holding the next bit
//   bitOffset  0..31, the bits of that word already consumed
//   window     words[wordIndex] << bitOffset
//              | (bitOffset ? words[wordIndex + 1] >> (32 - bitOffset) : 0)
//   source     where each refill reads kRefillBytes from
//   base       the stream offset (bytes since the start) of words[0]
//   dataEnd    the stream offset right after the last byte the source
//              delivered; what lies beyond it reads as zeros
//   stream     the words in stream order (StreamBytes), made on first use
//              after each fill of the words (streamMade)
struct BitReader {
    uint8_t* buffer;
    const uint8_t* words; // the words' bytes, each word little-endian
    int16_t wordIndex;
    int16_t bitOffset;
    uint32_t window;
    PackedSource source;
    uint64_t base;
    uint64_t dataEnd;
    bool streamMade;
    alignas(8) uint8_t stream[kStartBytes + kStreamSlack];
};

// Bits consumed since the start.
inline uint64_t ConsumedBits(const BitReader& bits) {
    return 8 * bits.base + 32 * static_cast<uint64_t>(bits.wordIndex) + static_cast<uint64_t>(bits.bitOffset);
}

// How far a valid stream may read past its last byte: its last word may be
// partly delivered, and the reader keeps two words ahead.
inline constexpr uint64_t kReadAhead = 8;

// Whether the reader has consumed bits that lie more than kReadAhead beyond
// what its source delivered: then it decodes zeros that belong to no data.
inline bool ReadPastData(const BitReader& bits) { return ConsumedBits(bits) > 8 * (bits.dataEnd + kReadAhead); }

// The next k bits (1 <= k <= 32), first bit highest.
inline uint32_t PeekBits(const BitReader& bits, int k) { return bits.window >> (32 - k); }

// Starts on buffer (kStartBytes bytes) with the first kStartBytes bytes of
// source; what the source does not deliver reads as zeros. The start and
// the refills take the source's view where it has one (a copy less), else
// read into buffer.
void StartBits(BitReader& bits, uint8_t* buffer, PackedSource source);
void RefillBits(BitReader& bits);
// The words in stream order, with kStreamSlack zeros after them.
const uint8_t* StreamBytes(BitReader& bits);
// The kBitWords words into stream order: the plain form, the same with
// AVX2 (x86 only; tests compare the two), and the best this CPU has.
void SwapWordsPlain(const uint8_t* words, uint8_t* stream);
#if defined(__x86_64__) || defined(__i386__)
void SwapWordsAvx2(const uint8_t* words, uint8_t* stream);
#endif
void SwapWords(const uint8_t* words, uint8_t* stream);

// Word i of the words' bytes (any alignment), taken as little-endian whatever the host.
inline uint32_t LoadWord(const uint8_t* words, int index) {
    uint32_t word;
    std::memcpy(&word, words + 4 * index, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    return word;
}

// Rebuilds the window from the position, as the invariant says. A shift by
// 32 is not defined, so the second word counts only when part of the first
// has been consumed.
inline void ComputeWindow(BitReader& bits) {
    bits.window = LoadWord(bits.words, bits.wordIndex) << bits.bitOffset;
    if (bits.bitOffset != 0) bits.window |= LoadWord(bits.words, bits.wordIndex + 1) >> (32 - bits.bitOffset);
}

// Consumes n bits, 0 <= n <= 21. With bitOffset <= 31 before, this advances
// by at most one word, so the test for exactly kRefillWord sees every
// crossing. Inline: every symbol of every decoder passes through here.
inline void SkipBits(BitReader& bits, int n) {
    const int offset = bits.bitOffset + n;
    bits.wordIndex = static_cast<int16_t>(bits.wordIndex + (offset >> 5));
    bits.bitOffset = static_cast<int16_t>(offset & 31);
    if (bits.wordIndex == kRefillWord) RefillBits(bits);
    ComputeWindow(bits);
}

// The first bit of word kRefillWord. A reader of its own (StreamBits) takes
// only bits that end before it, so that every refill happens in SkipBits.
inline constexpr uint32_t kRefillBit = 32 * kRefillWord;

// The stream-ordered bytes (StreamBytes) read through a 64-bit buffer, for
// the decoders' fast forms. On 32-bit hosts too: it takes two registers
// there and each of its shifts several instructions, but a 32-bit buffer,
// refilled to only 24 bits, needs three refills per match and one per
// literal, and takes more instructions in all.
//   next    the first byte not yet in the buffer
//   buffer  its top count bits are the next bits of the stream; the bits
//           below them are zeros or the stream's bits that follow
//   count   0..63 between operations
// Refill tops the buffer up to 56 bits or more without a branch: the 8
// bytes at next go in below the count bits (the bits already there are the
// same), and next moves on by the whole bytes taken. The consumed bits end
// at bit 8 * (next - stream) - count.
struct StreamBits {
    const uint8_t* stream;
    const uint8_t* next;
    uint64_t buffer;
    uint32_t count;

    static constexpr uint32_t kBits = 64;
    static constexpr uint32_t kRefilled = kBits - 8; // bits after a refill, at least

    void Load(BitReader& bits) {
        stream = StreamBytes(bits);
        const uint32_t consumed = 32 * static_cast<uint32_t>(bits.wordIndex) + static_cast<uint32_t>(bits.bitOffset);
        next = stream + consumed / 8;
        buffer = 0;
        count = 0;
        Refill();
        Consume(consumed % 8);
    }
    void Store(BitReader& bits) const {
        const uint32_t consumed = Consumed();
        bits.wordIndex = static_cast<int16_t>(consumed >> 5);
        bits.bitOffset = static_cast<int16_t>(consumed & 31);
        ComputeWindow(bits);
    }
    uint32_t Consumed() const { return static_cast<uint32_t>(8 * (next - stream)) - count; }
    void Refill() {
        uint64_t bytes;
        std::memcpy(&bytes, next, sizeof bytes);
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
        buffer |= bytes >> count;
        next += (kBits - 1 - count) >> 3;
        count |= kRefilled;
    }
    void Consume(uint32_t n) {
        buffer <<= n;
        count -= n;
    }
    // The top n bits, 0 <= n <= 21, when that many are buffered: shifted in
    // two steps, as n may be 0.
    uint32_t Top(uint32_t n) const {
        return static_cast<uint32_t>(buffer >> 1 >> (kBits - 1 - n)) & ((uint32_t{1} << n) - 1);
    }
};
// The bytes a refill loads lie within the stream bytes while the bits it
// serves come before the refill bit.
static_assert((kRefillBit - 1 + 63) / 8 + 8 <= kStartBytes + kStreamSlack, "a refill reads only the stream bytes");
