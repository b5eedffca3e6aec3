// The LZ77 block decoder: each block sends its two codes and a symbol
// count; symbols are literals, repeats of one of the last four distances,
// or new distances, and every byte goes into the dictionary ring.
#include "decode/lz77.h"

#include "archive/call_state.h"
#include "decode/bit_reader.h"

DistanceHistory g_history;
Lz77Decoder g_lz;

namespace {

constexpr int kLengthSymbolBase = 256;
constexpr int kFirstNewDistance = 260;
constexpr int kSymbolCountBits = 15;

static_assert(kMainSymbols - 1 - kFirstNewDistance - 1 == 21, "the widest distance has 21 extra bits");

uint16_t DecodeWith(const CodeTable& code) {
    uint16_t symbol = code.lookup[PeekBits(kLookupBits)];
    SkipBits(code.widths[symbol]);
    return symbol;
}

// Moves the distance of age r to age 0; the younger ones age by one.
uint32_t RepeatDistance(int r) {
    uint32_t* slots = g_history.distances;
    const int index = g_history.index;
    const uint32_t distance = slots[(index - r) & 3];
    for (int age = r; age > 0; --age) slots[(index - age) & 3] = slots[(index - age + 1) & 3];
    slots[index] = distance;
    return distance;
}

void EnterDistance(uint32_t distance) {
    g_history.index = static_cast<int16_t>((g_history.index + 1) & 3);
    g_history.distances[g_history.index] = distance;
}

} // namespace

bool StartBlock() {
    if (!ReadCodeTable(kLookupBits, g_lz.mainCode.lookup, g_lz.mainCode.widths, kMainSymbols - 1) ||
        !ReadCodeTable(kLookupBits, g_lz.lengthCode.lookup, g_lz.lengthCode.widths, kLengthSymbols - 1)) {
        // Ends this call's production; the next call tries a new block header.
        g_lz.produced = g_lz.limit;
        return false;
    }
    g_lz.blockSymbolsLeft = static_cast<int16_t>(PeekBits(kSymbolCountBits));
    SkipBits(kSymbolCountBits);
    return true;
}

void DecodeSymbols() {
    // A count of 0 is tested only before a symbol and decremented after it in
    // 16 bits, so a block that declares 0 symbols decodes 65536 with its codes.
    // Kept so: a stream the format's decoders have always read that way
    // decodes here the same, and it does not weaken any bound (every symbol
    // still produces at least one byte, and the caller's limit ends the call).
    while (g_lz.produced < g_lz.limit) {
        if (g_lz.blockSymbolsLeft == 0 && !StartBlock()) return;
        const uint16_t symbol = DecodeWith(g_lz.mainCode);
        g_lz.blockSymbolsLeft = static_cast<int16_t>(g_lz.blockSymbolsLeft - 1);
        if (symbol < kLengthSymbolBase) {
            PutByte(static_cast<uint8_t>(symbol));
            continue;
        }
        uint32_t distance;
        uint32_t base;
        if (symbol < kFirstNewDistance) {
            const int age = symbol - kLengthSymbolBase;
            distance = RepeatDistance(age);
            base = age <= 1 ? 2 : 3;
        } else {
            const int k = symbol - kFirstNewDistance;
            if (k <= 1) {
                distance = static_cast<uint32_t>(k);
            } else {
                distance = (uint32_t{1} << (k - 1)) + PeekBits(k - 1);
                SkipBits(k - 1);
            }
            EnterDistance(distance);
            base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
        }
        CopyMatch(distance + 1, DecodeWith(g_lz.lengthCode) + base);
    }
}

void PutByte(uint8_t byte) {
    Dictionary& ring = g_call.dictionary;
    ++g_lz.produced;
    ring.data[ring.position] = byte;
    ring.position = (ring.position + 1) & ring.mask;
}

void CopyMatch(uint32_t back, uint32_t length) {
    // Byte by byte, front to back: a match closer than its length repeats
    // the bytes it has just written. Both ends wrap at the ring's end.
    Dictionary& ring = g_call.dictionary;
    g_lz.produced = static_cast<int16_t>(g_lz.produced + length);
    uint32_t source = (ring.position - back) & ring.mask;
    uint32_t target = ring.position;
    for (uint32_t k = 0; k < length; ++k) {
        ring.data[target] = ring.data[source];
        target = (target + 1) & ring.mask;
        source = (source + 1) & ring.mask;
    }
    ring.position = target;
}
