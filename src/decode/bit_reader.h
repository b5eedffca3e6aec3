// The bit reader: an entry's packed bytes as a bit stream of 32-bit
// little-endian words, each read from bit 31 down, with the next 32 bits
// always ready in `window`.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr int kBitWords = 1024;
inline constexpr int kRefillWord = 1022;                      // reaching this word refills
inline constexpr uint32_t kStartBytes = kBitWords * 4;        // read at the start of an entry
inline constexpr uint32_t kRefillBytes = (kBitWords - 2) * 4; // read at each refill, after words 0 and 1

// Invariant between operations: 0 <= wordIndex <= 1021, 0 <= bitOffset <= 31,
// window == words[wordIndex] << bitOffset | (bitOffset ? words[wordIndex + 1] >> (32 - bitOffset) : 0).
struct BitReader {
    uint32_t* words; // the call state's bit buffer
    int16_t wordIndex;
    int16_t bitOffset;
    uint32_t window;
};

extern BitReader g_bits;

// The next k bits (1 <= k <= 32), first bit highest.
inline uint32_t PeekBits(int k) { return g_bits.window >> (32 - k); }

void StartBits(); // 4096 bytes through ReadPacked
void StartBitsFromMemory(const uint8_t* source, uint32_t length);
void RefillBits();

// Word i of a buffer of words, its bytes taken as little-endian whatever the host.
inline uint32_t LoadWord(const uint32_t* words, int index) {
    uint32_t word;
    std::memcpy(&word, words + index, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
    return word;
}

// Rebuilds the window from the position, as the invariant says. A shift by
// 32 is not defined, so the second word counts only when part of the first
// has been consumed.
inline void ComputeWindow() {
    g_bits.window = LoadWord(g_bits.words, g_bits.wordIndex) << g_bits.bitOffset;
    if (g_bits.bitOffset != 0) g_bits.window |= LoadWord(g_bits.words, g_bits.wordIndex + 1) >> (32 - g_bits.bitOffset);
}

// Consumes n bits, 0 <= n <= 21. With bitOffset <= 31 before, this advances
// by at most one word, so the test for exactly kRefillWord sees every
// crossing. Inline: every symbol of every decoder passes through here.
inline void SkipBits(int n) {
    const int offset = g_bits.bitOffset + n;
    g_bits.wordIndex = static_cast<int16_t>(g_bits.wordIndex + (offset >> 5));
    g_bits.bitOffset = static_cast<int16_t>(offset & 31);
    if (g_bits.wordIndex == kRefillWord) RefillBits();
    ComputeWindow();
}
