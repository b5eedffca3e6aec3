// The symbols of an LZ77 block: a main symbol and what follows it in the
// stream (extra distance bits, a length symbol).
#pragma once

#include <cstdint>

namespace acewrite {

inline constexpr int kLiteralSymbols = 256;
inline constexpr int kFirstRepeatSymbol = 256;  // 256..259: repeat the distance of age 0..3
inline constexpr int kFirstDistanceSymbol = 260; // 260, 261: d = 0, 1; 262..282: 1..21 extra bits
inline constexpr int kMainSymbolCount = 283;
inline constexpr int kLengthSymbolCount = 256;
inline constexpr int kMaxBlockSymbols = 32767; // the 15-bit count
inline constexpr uint32_t kMaxDistance = (1u << 22) - 1; // a copy starts d + 1 bytes back

struct BlockSymbol {
    uint16_t main;   // 0..282
    uint16_t length; // length symbol (match length - base), for main >= 256
    uint32_t extra;  // value of the extra bits, for main >= 262
};

// The extra distance bits after a main symbol.
inline int ExtraBits(int main) { return main >= kFirstDistanceSymbol + 2 ? main - (kFirstDistanceSymbol + 1) : 0; }

// The smallest match length of a repeat of this age: 2 for ages 0 and 1, 3 for 2 and 3.
inline int RepeatBase(int age) { return age <= 1 ? 2 : 3; }
// The smallest match length with a new distance d: 2 up to 255, 3 up to 8191, else 4.
inline int DistanceBase(uint32_t d) { return d <= 255 ? 2 : d <= 8191 ? 3 : 4; }

// The main symbol of a new distance d.
int DistanceSymbol(uint32_t d);

BlockSymbol LiteralSymbol(uint8_t byte);
// A match with the distance of age 0..3; length base..base+255.
BlockSymbol RepeatSymbol(int age, int length);
// A match with a new distance 0..kMaxDistance; length base..base+255.
BlockSymbol DistanceMatchSymbol(uint32_t d, int length);

} // namespace acewrite
