// The bit reader: an entry's packed bytes as a bit stream of 32-bit
// little-endian words, each read from bit 31 down, with the next 32 bits
// always ready in `window`.
#pragma once

#include <cstdint>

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

void SkipBits(int n); // 0 <= n <= 21
void StartBits();     // 4096 bytes through ReadPacked
void StartBitsFromMemory(const uint8_t* source, uint32_t length);
void RefillBits();
