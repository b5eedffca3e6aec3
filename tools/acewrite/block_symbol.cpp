/*
 * Turns literals, repeats and new distances into block symbols, throwing when an age, distance or
 * length is outside what the symbols can express.
 */
#include "acewrite/block_symbol.h"

#include <bit>
#include <stdexcept>

namespace acewrite {
namespace {

uint16_t LengthSymbol(int length, int base) {
    if (length < base || length > base + kLengthSymbolCount - 1) {
        throw std::invalid_argument("match length out of range for its distance");
    }
    return static_cast<uint16_t>(length - base);
}

} // namespace

int DistanceSymbol(uint32_t d) {
    if (d <= 1) return kFirstDistanceSymbol + static_cast<int>(d);
    // From 2 up, each power of two starts a new symbol: d = 5 has its top bit at position 2,
    // giving 260 + 1 + 2 = 263.
    return kFirstDistanceSymbol + 1 + (31 - std::countl_zero(d));
}

BlockSymbol LiteralSymbol(uint8_t byte) { return {byte, 0, 0}; }

BlockSymbol RepeatSymbol(int age, int length) {
    if (age < 0 || age > 3) throw std::invalid_argument("repeat age out of range");
    return {static_cast<uint16_t>(kFirstRepeatSymbol + age), LengthSymbol(length, RepeatBase(age)), 0};
}

BlockSymbol DistanceMatchSymbol(uint32_t d, int length) {
    if (d > kMaxDistance) throw std::invalid_argument("distance above 4 MiB - 1");
    const int main = DistanceSymbol(d);
    // The main symbol already implies the top bit: for d = 5, ExtraBits(263) is 2, and 5 - 4
    // leaves 1 to send.
    const uint32_t extra = d <= 1 ? 0 : d - (1u << ExtraBits(main));
    return {static_cast<uint16_t>(main), LengthSymbol(length, DistanceBase(d)), extra};
}

} // namespace acewrite
