// The LZ77 block decoder: each block sends its two codes and a symbol
// count; symbols are literals, repeats of one of the last four distances,
// or new distances, and every byte goes into the dictionary ring.
//
// The symbol loop is written once (DecodeWith, DecodeSymbol) over two forms
// of its state. The plain form works on the decoder's records step by step,
// through SkipBits, PutByte and CopyMatch; it is the reference. The fast
// form (LocalState) holds copies in locals: the bits in a 64-bit buffer (a
// 32-bit window on 32-bit hosts), lookup entries that carry the width, the
// ring written through a pointer, matches copied in pieces. It serves the
// calls that cannot reach the ring's end and the symbols whose bits end
// before the refill word; the rest, and every block header, go through the
// plain form, so the refill, the ring's wrap and the header all happen as
// the reference does them. Tests run both forms on the same valid, damaged
// and random streams and compare every field after every call.
#include "decode/lz77.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "decode/decoder.h"
#include "decode/dictionary.h"

namespace {

constexpr int kLengthSymbolBase = 256;
constexpr int kFirstNewDistance = 260;
constexpr int kSymbolCountBits = 15;
constexpr uint32_t kMaxMatch = 255 + 4; // the largest length symbol with the largest base

static_assert(kMainSymbols - 1 - kFirstNewDistance - 1 == 21, "the widest distance has 21 extra bits");

// Moves the distance of age r to age 0; the younger ones age by one.
uint32_t RepeatDistance(DistanceHistory& history, int r) {
    uint32_t* slots = history.distances;
    const int index = history.index;
    const uint32_t distance = slots[(index - r) & 3];
    for (int age = r; age > 0; --age) slots[(index - age) & 3] = slots[(index - age + 1) & 3];
    slots[index] = distance;
    return distance;
}

void EnterDistance(DistanceHistory& history, uint32_t distance) {
    history.index = static_cast<int16_t>((history.index + 1) & 3);
    history.distances[history.index] = distance;
}

// The plain form: the decoder's records themselves.
struct PlainState {
    Decoder* d;

    void Load(Decoder& decoder) { d = &decoder; }
    void Store(Decoder&) const {}
    bool Below() const { return d->lz.produced < d->lz.limit; }
    static constexpr bool NearRefill() { return false; }
    static constexpr bool Steady() { return false; }
    bool BlockEnded() const { return d->lz.blockSymbolsLeft == 0; }
    void CountSymbol() { d->lz.blockSymbolsLeft = static_cast<int16_t>(d->lz.blockSymbolsLeft - 1); }
    uint32_t Decode(const CodeTable& code, const uint32_t*, int) {
        const uint32_t symbol = code.lookup[PeekBits(d->bits, kLookupBits)];
        SkipBits(d->bits, code.widths[symbol]);
        return symbol;
    }
    uint32_t Bits(int n) {
        const uint32_t bits = PeekBits(d->bits, n);
        SkipBits(d->bits, n);
        return bits;
    }
    uint32_t Repeat(int age) { return RepeatDistance(d->history, age); }
    void Enter(uint32_t distance) { EnterDistance(d->history, distance); }
    void Put(uint8_t byte) { PutByte(*d, byte); }
    void Copy(uint32_t back, uint32_t length) { CopyMatch(*d, back, length); }
};

// The most bits one symbol consumes: its main code, the extra bits of the
// widest distance and the length code.
constexpr int kMaxExtraBits = 21;
constexpr uint32_t kMaxSymbolBits = kLookupBits + kMaxExtraBits + kLookupBits;
static_assert(kLookupBits + kMaxExtraBits <= 32, "a main code and its extra bits fit 32 bits");
// The fast form takes a symbol only when all of its bits end before the
// first bit of word kRefillWord, so that no refill falls inside it; the
// symbols near the refill go through the plain form, refill and all.
constexpr uint32_t kRefillBit = 32 * kRefillWord;
// Reading ahead: the 64-bit buffer, topped up before a code only when fewer
// than 32 bits are left, loads at most the word holding the bit 32 after
// the bits consumed before the length code; the 32-bit window reads the
// word after the one holding its first bit.
static_assert((kRefillBit - 1 - kLookupBits + 32) / 32 < kBitWords && (kRefillBit - 1) / 32 + 1 < kBitWords,
              "a fast symbol reads only words that exist");

// The fast form's bits on 64-bit hosts: a buffer whose top count bits are
// the next bits of the stream (the window is its top half), topped up by
// one word before a main code to 32 bits or more (enough for the code and
// the extra bits after it), and before a length code when fewer than its
// 11 are left. The consumed bits end at bit
// 32 * nextWord - count of the words.
struct BufferBits {
    const uint32_t* words;
    uint64_t buffer;
    int count;    // 0..64
    int nextWord; // the word loaded next

    void Load(const BitReader& bits) {
        words = bits.words;
        const int offset = bits.bitOffset;
        buffer = (uint64_t{LoadWord(words, bits.wordIndex)} << 32 | LoadWord(words, bits.wordIndex + 1)) << offset;
        count = 64 - offset;
        nextWord = bits.wordIndex + 2;
    }
    void Store(BitReader& bits) const {
        const int consumed = 32 * nextWord - count;
        bits.wordIndex = static_cast<int16_t>(consumed >> 5);
        bits.bitOffset = static_cast<int16_t>(consumed & 31);
        ComputeWindow(bits); // fewer than 32 bits may be buffered
    }
    uint32_t Consumed() const { return static_cast<uint32_t>(32 * nextWord - count); }
    // needed: the bits the code and what follows it take from the buffer,
    // 32 after a main code's top-up (for its extra bits), 11 for a length code.
    uint32_t Decode(const uint32_t* entries, int needed) {
        if (count < needed) {
            buffer |= uint64_t{LoadWord(words, nextWord++)} << (32 - count);
            count += 32;
        }
        const uint32_t entry = entries[buffer >> (64 - kLookupBits)];
        const uint8_t width = static_cast<uint8_t>(entry);
        buffer <<= width;
        count -= width;
        return entry >> kEntrySymbolShift;
    }
    // Right after a main code: 1 <= n <= 21.
    uint32_t Take(int n) {
        const uint32_t bits = static_cast<uint32_t>(buffer >> (64 - n));
        buffer <<= n;
        count -= n;
        return bits;
    }
};

// The fast form's bits on 32-bit hosts, where a 64-bit buffer takes two
// registers and every shift of it several instructions: the position as one
// count of consumed bits, and for each main or length code the window taken
// afresh there, as ComputeWindow makes it; a distance's extra bits come from
// the window of its main code.
struct WindowBits {
    const uint32_t* words;
    uint32_t bit; // 32 * wordIndex + bitOffset
    uint32_t window; // the window of the last main or length code
    int used;        // bits of it consumed

    void Load(const BitReader& bits) {
        words = bits.words;
        bit = 32 * static_cast<uint32_t>(bits.wordIndex) + static_cast<uint32_t>(bits.bitOffset);
    }
    void Store(BitReader& bits) const {
        bits.wordIndex = static_cast<int16_t>(bit >> 5);
        bits.bitOffset = static_cast<int16_t>(bit & 31);
        ComputeWindow(bits);
    }
    uint32_t Consumed() const { return bit; }
    uint32_t Decode(const uint32_t* entries, int) {
        const int word = static_cast<int>(bit >> 5);
        const uint32_t offset = bit & 31;
        window = LoadWord(words, word) << offset | (LoadWord(words, word + 1) >> 1) >> (31 - offset);
        const uint32_t entry = entries[window >> (32 - kLookupBits)];
        used = static_cast<uint8_t>(entry);
        bit += static_cast<uint32_t>(used);
        return entry >> kEntrySymbolShift;
    }
    uint32_t Take(int n) {
        const uint32_t bits = (window << used) >> (32 - n);
        bit += static_cast<uint32_t>(n);
        return bits;
    }
};

// The fast form: the same steps on local copies (every byte stored into the
// ring may alias any record, so the records would be reread after each
// one), for a call whose output cannot reach the ring's end (the others take
// the plain form), so that the ring is written through a plain pointer. The
// copies are written back before anything else looks at them (a block
// header, a plain step, the return).
template <typename BitSource>
struct LocalState {
    BitSource in;
    uint8_t* data;
    uint8_t* out;
    uint8_t* end; // out + limit - produced
    uint32_t mask;
    uint32_t written; // as when loaded
    int16_t limit;
    // The block's symbols are counted in grants: granted symbols may be
    // decoded, each taking one from left, with no other test than the
    // production limit: no more than the block has, and no more than fit
    // before the refill bit at the most bits a symbol can take.
    int16_t symbolsLeft; // the block's count when the grant was made
    uint32_t granted;
    uint32_t left;
    int index;
    uint32_t ages[4]; // the distance history by age

    void Load(const Decoder& d) {
        in.Load(d.bits);
        const Dictionary& ring = d.call->dictionary;
        data = ring.data;
        mask = ring.mask;
        written = ring.written;
        out = data + ring.position;
        limit = d.lz.limit;
        end = out + (limit - d.lz.produced);
        symbolsLeft = d.lz.blockSymbolsLeft;
        // Loaded before a block header is read as well as after: 0 counts
        // here as a block just started, which decodes 65536 symbols.
        Grant(symbolsLeft == 0 ? 0x10000u : static_cast<uint16_t>(symbolsLeft));
        index = d.history.index;
        for (int age = 0; age < 4; ++age) ages[age] = d.history.distances[(index - age) & 3];
    }
    void Store(Decoder& d) const {
        in.Store(d.bits);
        Dictionary& ring = d.call->dictionary;
        ring.position = static_cast<uint32_t>(out - data);
        NoteWritten(ring, ring.position);
        d.lz.produced = static_cast<int16_t>(limit - (end - out));
        d.lz.blockSymbolsLeft = SymbolsLeft();
        d.history.index = static_cast<int16_t>(index);
        for (int age = 0; age < 4; ++age) d.history.distances[(index - age) & 3] = ages[age];
    }

    bool Below() const { return out < end; }
    int16_t SymbolsLeft() const { return static_cast<int16_t>(symbolsLeft - (granted - left)); }
    bool BlockEnded() const { return SymbolsLeft() == 0; }
    void CountSymbol() { --left; }
    // Symbols whose bits all end before the refill bit, whatever they are.
    uint32_t FastSymbols() const {
        const uint32_t consumed = in.Consumed();
        return consumed < kRefillBit ? (kRefillBit - 1 - consumed) / kMaxSymbolBits : 0;
    }
    void Grant(uint32_t blockSymbols) {
        const uint32_t fast = FastSymbols();
        granted = left = blockSymbols < fast ? blockSymbols : fast;
    }
    bool NearRefill() const { return FastSymbols() == 0; }
    // Another symbol may follow in the fast form at once: within the limit
    // and the grant, or a new grant.
    bool Steady() {
        if (out >= end) return false;
        if (left != 0) return true;
        symbolsLeft = SymbolsLeft();
        Grant(static_cast<uint16_t>(symbolsLeft));
        return left != 0;
    }

    uint32_t Decode(const CodeTable&, const uint32_t* entries, int needed) { return in.Decode(entries, needed); }
    uint32_t Bits(int n) { return in.Take(n); }

    // The same moves as RepeatDistance and EnterDistance, on the ages.
    uint32_t Repeat(int age) {
        const uint32_t distance = ages[age];
        if (age >= 3) ages[3] = ages[2];
        if (age >= 2) ages[2] = ages[1];
        if (age >= 1) ages[1] = ages[0];
        ages[0] = distance;
        return distance;
    }
    void Enter(uint32_t distance) {
        index = (index + 1) & 3;
        ages[3] = ages[2];
        ages[2] = ages[1];
        ages[1] = ages[0];
        ages[0] = distance;
    }

    void Put(uint8_t byte) { *out++ = byte; }
    void Copy(uint32_t back, uint32_t length) {
        uint8_t* to = out;
        out += length;
        const uint32_t position = static_cast<uint32_t>(to - data);
        if (back > position) {
            // The source lies ahead of the target, at the ring's far end, and
            // may wrap. Written are the bytes below the count as loaded and
            // those of this call, below the target.
            for (uint32_t source = (position - back) & mask; to < out; source = (source + 1) & mask) {
                *to = source < written || data + source < to ? data[source] : 0;
                ++to;
            }
            return;
        }
        const uint8_t* from = to - back;
        if (back >= length || back >= 8) {
            // Every piece reads only bytes that are final before it is
            // stored: the source ends before the target begins, or lies at
            // least a piece behind it (the last piece, placed to end with
            // the match, rewrites some bytes with what they already hold).
            if (length >= 8) {
                for (uint32_t k = 0; k + 8 < length; k += 8) CopyPiece<uint64_t>(to + k, from + k);
                CopyPiece<uint64_t>(to + length - 8, from + length - 8);
            } else if (length >= 4) {
                const uint32_t head = LoadPiece<uint32_t>(from);
                const uint32_t tail = LoadPiece<uint32_t>(from + length - 4);
                std::memcpy(to, &head, 4);
                std::memcpy(to + length - 4, &tail, 4);
            } else {
                const uint16_t head = LoadPiece<uint16_t>(from);
                const uint8_t tail = from[length - 1];
                std::memcpy(to, &head, 2);
                to[length - 1] = tail;
            }
        } else if (back == 1) {
            std::memset(to, *from, length);
        } else {
            for (; to < out; ++to, ++from) *to = *from;
        }
    }

    template <typename Piece>
    static Piece LoadPiece(const uint8_t* from) {
        Piece piece;
        std::memcpy(&piece, from, sizeof piece);
        return piece;
    }
    template <typename Piece>
    static void CopyPiece(uint8_t* to, const uint8_t* from) {
        const Piece piece = LoadPiece<Piece>(from);
        std::memcpy(to, &piece, sizeof piece);
    }
};

using FastState = LocalState<std::conditional_t<sizeof(void*) >= 8, BufferBits, WindowBits>>;

static_assert(kLookupBits < 256, "a width fits the low byte of an entry");

// After a successful build every entry's symbol has a width of at most
// kLookupBits: entries the build did not fill hold symbols whose widths were
// all placed (or are 0).
void BuildEntries(const CodeTable& code, uint32_t* entries) {
    uint32_t bySymbol[kMainSymbols];
    for (int symbol = 0; symbol < kMainSymbols; ++symbol)
        bySymbol[symbol] = static_cast<uint32_t>(symbol) << kEntrySymbolShift | code.widths[symbol];
    for (int i = 0; i < (1 << kLookupBits); ++i) entries[i] = bySymbol[code.lookup[i]];
}

// One symbol of the current block.
template <typename State>
void DecodeSymbol(const Lz77Decoder& lz, State& state) {
    const uint32_t symbol = state.Decode(lz.mainCode, lz.mainEntries, kLookupBits + kMaxExtraBits);
    state.CountSymbol();
    if (symbol < kLengthSymbolBase) {
        state.Put(static_cast<uint8_t>(symbol));
        return;
    }
    uint32_t distance;
    uint32_t base;
    if (symbol < kFirstNewDistance) {
        const int age = static_cast<int>(symbol) - kLengthSymbolBase;
        distance = state.Repeat(age);
        base = age <= 1 ? 2 : 3;
    } else {
        const int k = static_cast<int>(symbol) - kFirstNewDistance;
        distance = k <= 1 ? static_cast<uint32_t>(k) : (uint32_t{1} << (k - 1)) + state.Bits(k - 1);
        state.Enter(distance);
        base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
    }
    state.Copy(distance + 1, state.Decode(lz.lengthCode, lz.lengthEntries, kLookupBits) + base);
}

// Symbols for as long as the state stays steady (the plain form: one).
// Apart, on a copy of the state, so that the compiler keeps the hot state
// in registers: the loop around it calls out and holds it in memory.
template <typename State>
[[gnu::noinline]] void DecodeRun(const Lz77Decoder& lz, State& state) {
    State run = state;
    do DecodeSymbol(lz, run);
    while (run.Steady());
    state = run;
}

template <typename State>
void DecodeWith(Decoder& d, State& state) {
    // A count of 0 is tested only before a symbol and decremented after it in
    // 16 bits, so a block that declares 0 symbols decodes 65536 with its codes.
    // Kept so: a stream the format's decoders have always read that way
    // decodes here the same, and it does not weaken any bound (every symbol
    // still produces at least one byte, and the caller's limit ends the call).
    state.Load(d);
    while (state.Below()) {
        if (state.BlockEnded()) {
            state.Store(d);
            const bool started = StartBlock(d);
            state.Load(d);
            if (!started) break;
        }
        if (state.NearRefill()) {
            state.Store(d);
            PlainState plain;
            plain.Load(d);
            DecodeSymbol(d.lz, plain);
            state.Load(d);
        } else {
            DecodeRun(d.lz, state);
        }
    }
    state.Store(d);
}

} // namespace

bool StartBlock(Decoder& d) {
    Lz77Decoder& lz = d.lz;
    if (!ReadCodeTable(d.bits, d.sort, kLookupBits, lz.mainCode.lookup, lz.mainCode.widths, kMainSymbols - 1) ||
        !ReadCodeTable(d.bits, d.sort, kLookupBits, lz.lengthCode.lookup, lz.lengthCode.widths, kLengthSymbols - 1)) {
        // Ends this call's production; the next call tries a new block header.
        // The caller delivers the ring's bytes up to the limit as they are;
        // those never written are cleared first.
        Dictionary& ring = d.call->dictionary;
        ClearUnwritten(ring, ring.position, static_cast<uint32_t>(lz.limit - lz.produced));
        lz.produced = lz.limit;
        return false;
    }
    BuildEntries(lz.mainCode, lz.mainEntries);
    BuildEntries(lz.lengthCode, lz.lengthEntries);
    lz.blockSymbolsLeft = static_cast<int16_t>(PeekBits(d.bits, kSymbolCountBits));
    SkipBits(d.bits, kSymbolCountBits);
    return true;
}

void DecodeSymbols(Decoder& d) {
    // A call's output can reach the ring's end about once in every
    // size / count calls; that call takes the plain form.
    const Dictionary& ring = d.call->dictionary;
    const int32_t toProduce = d.lz.limit - d.lz.produced;
    if (toProduce <= 0 || ring.position + static_cast<uint32_t>(toProduce) - 1 + kMaxMatch >= ring.size) {
        DecodeSymbolsPlain(d);
        return;
    }
    FastState state;
    DecodeWith(d, state);
}

void DecodeSymbolsPlain(Decoder& d) {
    PlainState state;
    DecodeWith(d, state);
}

void PutByte(Decoder& d, uint8_t byte) {
    Dictionary& ring = d.call->dictionary;
    ++d.lz.produced;
    ring.data[ring.position] = byte;
    NoteWritten(ring, ring.position + 1);
    ring.position = (ring.position + 1) & ring.mask;
}

void CopyMatch(Decoder& d, uint32_t back, uint32_t length) {
    // Byte by byte, front to back: a match closer than its length repeats
    // the bytes it has just written. Both ends wrap at the ring's end. Bytes
    // this call state has not written read as zeros.
    Dictionary& ring = d.call->dictionary;
    d.lz.produced = static_cast<int16_t>(d.lz.produced + length);
    uint32_t source = (ring.position - back) & ring.mask;
    uint32_t target = ring.position;
    for (uint32_t k = 0; k < length; ++k) {
        ring.data[target] = source < ring.written ? ring.data[source] : 0;
        NoteWritten(ring, target + 1);
        target = (target + 1) & ring.mask;
        source = (source + 1) & ring.mask;
    }
    ring.position = target;
}
