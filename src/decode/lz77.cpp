// The LZ77 block decoder: each block sends its two codes and a symbol
// count; symbols are literals, repeats of one of the last four distances,
// or new distances, and every byte goes into the dictionary ring.
//
// The symbol loop is written once (DecodeWith) over two forms of its hot
// state. The plain form works on the global records step by step, through
// SkipBits, PutByte and CopyMatch; it is the reference. The fast form holds
// copies of the bit position, the window, the ring position and the counts
// in locals for one call (every byte stored into the ring may alias any
// global, so the records would be reread after each one), writes them back
// before anything else looks at them (a refill, a block header, the return),
// and copies matches away from the ring's end a word at a time. Tests run
// both forms on the same valid and damaged streams and compare every field.
#include "decode/lz77.h"

#include <cstring>

#include "archive/call_state.h"
#include "decode/bit_reader.h"

DistanceHistory g_history;
Lz77Decoder g_lz;

namespace {

constexpr int kLengthSymbolBase = 256;
constexpr int kFirstNewDistance = 260;
constexpr int kSymbolCountBits = 15;
constexpr uint32_t kMaxMatch = 255 + 4; // the largest length symbol with the largest base

static_assert(kMainSymbols - 1 - kFirstNewDistance - 1 == 21, "the widest distance has 21 extra bits");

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

// The plain form: the global records themselves.
struct GlobalState {
    void Load() {}
    void Store() {}
    bool Below() const { return g_lz.produced < g_lz.limit; }
    int16_t& SymbolsLeft() { return g_lz.blockSymbolsLeft; }
    uint32_t Peek(int k) const { return PeekBits(k); }
    void Skip(int n) { SkipBits(n); }
    uint16_t Decode(const CodeTable& code, const uint16_t*) {
        const uint16_t symbol = code.lookup[PeekBits(kLookupBits)];
        SkipBits(code.widths[symbol]);
        return symbol;
    }
    void Put(uint8_t byte) { PutByte(byte); }
    void Copy(uint32_t back, uint32_t length) { CopyMatch(back, length); }
};

// The fast form: the same steps on local copies. The bits come through a
// 64-bit buffer whose top bits are the window: consuming is a shift, and a
// word is loaded whenever fewer than 32 bits are left, so the next bits do
// not wait for a load. With count bits buffered of the words before
// nextWord, the consumed bits end at bit 32 * nextWord - count; the buffer
// reads at most word 1022 before the consumed bits reach it, which is where
// the plain reader refills, and the refill is made at exactly that bit (when
// word 1023 is next and at most 32 bits are left), with RefillBits itself.
struct LocalState {
    const uint32_t* words;
    uint64_t buffer; // the next count bits of the stream, first bit highest
    int count;       // 32..63 between steps
    int nextWord;    // the word loaded next, at most 1023
    uint8_t* data;
    uint32_t mask;
    uint32_t wordCopyEnd; // below this, neither end of a match wraps
    uint32_t position;
    int16_t produced;
    int16_t limit;
    int16_t symbolsLeft;

    void LoadBits() {
        words = g_bits.words;
        const int offset = g_bits.bitOffset;
        buffer = (uint64_t{LoadWord(words, g_bits.wordIndex)} << 32 | LoadWord(words, g_bits.wordIndex + 1)) << offset;
        count = 64 - offset;
        nextWord = g_bits.wordIndex + 2;
    }
    void StoreBits() const {
        const int consumed = 32 * nextWord - count;
        g_bits.wordIndex = static_cast<int16_t>(consumed >> 5);
        g_bits.bitOffset = static_cast<int16_t>(consumed & 31);
        g_bits.window = static_cast<uint32_t>(buffer >> 32);
    }
    void Load() {
        LoadBits();
        const Dictionary& ring = g_call.dictionary;
        data = ring.data;
        mask = ring.mask;
        wordCopyEnd = ring.size - kMaxMatch;
        position = ring.position;
        produced = g_lz.produced;
        limit = g_lz.limit;
        symbolsLeft = g_lz.blockSymbolsLeft;
    }
    void Store() const {
        StoreBits();
        g_call.dictionary.position = position;
        g_lz.produced = produced;
        g_lz.blockSymbolsLeft = symbolsLeft;
    }

    bool Below() const { return produced < limit; }
    int16_t& SymbolsLeft() { return symbolsLeft; }
    // The shifts are written so that a 32-bit build knows they stay below
    // 32 (k <= 21, n <= 21, 32 - count <= 21) and needs no test of the count.
    uint32_t Peek(int k) const { return static_cast<uint32_t>(buffer >> 32) >> (32 - k); }
    void Skip(int n) {
        buffer <<= (n & 31);
        count -= n;
        if (count <= 32) {
            if (nextWord == kRefillWord + 1) {
                StoreBits();
                RefillBits(); // words 1022 and 1023 become 0 and 1
                nextWord -= kRefillWord;
            }
            if (count < 32) {
                buffer |= uint64_t{LoadWord(words, nextWord++)} << ((32 - count) & 31);
                count += 32;
            }
        }
    }
    uint16_t Decode(const CodeTable&, const uint16_t* entries) {
        const uint16_t entry = entries[Peek(kLookupBits)];
        Skip(entry >> kEntryWidthShift);
        return static_cast<uint16_t>(entry & ((1 << kEntryWidthShift) - 1));
    }
    void Put(uint8_t byte) {
        ++produced;
        data[position] = byte;
        position = (position + 1) & mask;
    }
    void Copy(uint32_t back, uint32_t length) {
        produced = static_cast<int16_t>(produced + length);
        uint32_t source = (position - back) & mask;
        if (source >= wordCopyEnd || position >= wordCopyEnd) {
            for (uint32_t k = 0; k < length; ++k) {
                data[position] = data[source];
                position = (position + 1) & mask;
                source = (source + 1) & mask;
            }
            return;
        }
        // Eight bytes at a time give the plain copy's bytes whenever every
        // byte read was written before the word that holds it: when the
        // source lies ahead of the target, or at least eight bytes behind.
        uint8_t* to = data + position;
        const uint8_t* from = data + source;
        uint32_t left = length;
        if (from > to || to - from >= 8) {
            for (; left >= 8; left -= 8, from += 8, to += 8) {
                uint64_t word;
                std::memcpy(&word, from, 8);
                std::memcpy(to, &word, 8);
            }
        }
        for (; left > 0; --left) *to++ = *from++;
        position += length;
    }
};

static_assert(kMainSymbols <= (1 << kEntryWidthShift), "a symbol fits below the width");

// After a successful build every entry's symbol has a width of at most
// kLookupBits: entries the build did not fill hold symbols whose widths were
// all placed (or are 0).
void BuildEntries(const CodeTable& code, uint16_t* entries) {
    for (int i = 0; i < (1 << kLookupBits); ++i) {
        const uint16_t symbol = code.lookup[i];
        entries[i] = static_cast<uint16_t>(symbol | code.widths[symbol] << kEntryWidthShift);
    }
}

template <typename State>
void DecodeWith(State& state) {
    // A count of 0 is tested only before a symbol and decremented after it in
    // 16 bits, so a block that declares 0 symbols decodes 65536 with its codes.
    // Kept so: a stream the format's decoders have always read that way
    // decodes here the same, and it does not weaken any bound (every symbol
    // still produces at least one byte, and the caller's limit ends the call).
    state.Load();
    while (state.Below()) {
        if (state.SymbolsLeft() == 0) {
            state.Store();
            const bool started = StartBlock();
            state.Load();
            if (!started) break;
        }
        const uint16_t symbol = state.Decode(g_lz.mainCode, g_lz.mainEntries);
        state.SymbolsLeft() = static_cast<int16_t>(state.SymbolsLeft() - 1);
        if (symbol < kLengthSymbolBase) {
            state.Put(static_cast<uint8_t>(symbol));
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
                distance = (uint32_t{1} << (k - 1)) + state.Peek(k - 1);
                state.Skip(k - 1);
            }
            EnterDistance(distance);
            base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
        }
        state.Copy(distance + 1, state.Decode(g_lz.lengthCode, g_lz.lengthEntries) + base);
    }
    state.Store();
}

} // namespace

bool StartBlock() {
    if (!ReadCodeTable(kLookupBits, g_lz.mainCode.lookup, g_lz.mainCode.widths, kMainSymbols - 1) ||
        !ReadCodeTable(kLookupBits, g_lz.lengthCode.lookup, g_lz.lengthCode.widths, kLengthSymbols - 1)) {
        // Ends this call's production; the next call tries a new block header.
        g_lz.produced = g_lz.limit;
        return false;
    }
    BuildEntries(g_lz.mainCode, g_lz.mainEntries);
    BuildEntries(g_lz.lengthCode, g_lz.lengthEntries);
    g_lz.blockSymbolsLeft = static_cast<int16_t>(PeekBits(kSymbolCountBits));
    SkipBits(kSymbolCountBits);
    return true;
}

void DecodeSymbols() {
    LocalState state;
    DecodeWith(state);
}

void DecodeSymbolsPlain() {
    GlobalState state;
    DecodeWith(state);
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
