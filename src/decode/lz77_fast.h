// What the fast forms of the LZ77 symbol loop share (lz77.cpp has the
// portable run; a run of its own for a CPU lives in a file of its own):
// the packed lookup entries, the rounds' tables (the distance history's
// order moves, what each match symbol takes), the byte-ordered bit buffer
// and the local copy of the decoder's state they run on.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "decode/decoder.h"
#include "decode/dictionary.h"

inline constexpr int kLengthSymbolBase = 256;
inline constexpr int kFirstNewDistance = 260;
inline constexpr uint32_t kMaxMatch = 255 + 4; // the largest length symbol with the largest base

static_assert(kMainSymbols - 1 - kFirstNewDistance - 1 == 21, "the widest distance has 21 extra bits");

// The most bits one symbol consumes: its main code, the extra bits of the
// widest distance and the length code.
inline constexpr int kMaxExtraBits = 21;
inline constexpr uint32_t kMaxSymbolBits = kLookupBits + kMaxExtraBits + kLookupBits;
static_assert(kLookupBits + kMaxExtraBits <= 32, "a main code and its extra bits fit 32 bits");
// The fast form takes a symbol only when all of its bits end before
// kRefillBit, so that no refill falls inside it; the symbols near the
// refill go through the plain form, refill and all.

// A lookup entry of the fast forms: what decoding a code needs in one load.
//   bits 0..7    the bits the code takes: its width, and for a new distance
//                also its extra bits, so that one shift consumes both
//   bits 8..12   the extra bits among them
//   bits 13..15  the length base of a match symbol (it follows from the
//                symbol alone: a new distance's extra bits set its range)
//   bits 16..31  the symbol
inline constexpr int kEntryExtraShift = 8;
inline constexpr int kEntryBaseShift = 13;
inline constexpr int kEntrySymbolShift = 16;
inline constexpr uint32_t kLiteralEntryEnd = uint32_t{kLengthSymbolBase} << kEntrySymbolShift;

constexpr uint32_t EntryTaken(uint32_t entry) { return entry & 0xFF; }
constexpr uint32_t EntryExtra(uint32_t entry) { return (entry >> kEntryExtraShift) & 31; }
constexpr uint32_t EntryBase(uint32_t entry) { return (entry >> kEntryBaseShift) & 7; }
constexpr uint32_t EntrySymbol(uint32_t entry) { return entry >> kEntrySymbolShift; }
constexpr uint32_t EntryWidth(uint32_t entry) { return EntryTaken(entry) - EntryExtra(entry); }

// New distance symbol 260 + k: its extra bits and the distance they add to.
constexpr uint32_t DistanceExtraBits(int k) { return k <= 1 ? 0 : static_cast<uint32_t>(k - 1); }
constexpr uint32_t DistanceStart(int k) { return k <= 1 ? static_cast<uint32_t>(k) : uint32_t{1} << (k - 1); }
// The length base of a match symbol. A new distance of k >= 2 lies in
// 2^(k-1) .. 2^k - 1, so its base follows from k: 2 up to 255, 3 up to 8191.
constexpr uint32_t LengthBase(int symbol) {
    if (symbol < kFirstNewDistance) return symbol - kLengthSymbolBase <= 1 ? 2 : 3;
    const int k = symbol - kFirstNewDistance;
    return k <= 8 ? 2 : k <= 13 ? 3 : 4;
}
static_assert(LengthBase(kFirstNewDistance + 8) == 2 && DistanceStart(9) == 256, "255 is the last distance of base 2");
static_assert(DistanceStart(13) + (1u << DistanceExtraBits(13)) - 1 == 8191, "8191 is the last distance of base 3");

// The distance history of the fast rounds (lz77.cpp's and the i686 run's):
// four slots that keep their distances, and an order that names each age's
// slot (bits 2a..2a+1 for age a). A repeat of age a, and a new distance
// (which takes the slot of age 3), move that slot to age 0 and the younger
// ages up by one: one lookup of the new order here, whose age 0 is the
// slot. No branch on the kind of a match (one would be mispredicted at
// once), and one register for the order.
// By age, then order: a match symbol's row is one offset (MatchSymbols).
struct OrderMoves {
    uint8_t next[4 * 256];
};
constexpr OrderMoves MakeOrderMoves() {
    OrderMoves moves{};
    for (uint32_t order = 0; order < 256; ++order) {
        for (uint32_t age = 0; age < 4; ++age) {
            const uint32_t slot = (order >> 2 * age) & 3;
            const uint32_t older = order & (0xFCu << 2 * age);
            const uint32_t younger = order & ((1u << 2 * age) - 1);
            moves.next[age * 256 + order] = static_cast<uint8_t>((older | younger << 2 | slot) & 0xFF);
        }
    }
    return moves;
}
inline constexpr OrderMoves kOrderMoves = MakeOrderMoves();
inline constexpr uint32_t kOrderInAge = 0xE4; // age a in slot a
static_assert(kOrderMoves.next[2 * 256 + kOrderInAge] == (2 | 0 << 2 | 1 << 4 | 3 << 6), "age 2 to the front");

// The rounds count the symbols they decode, and the new distances among
// them, in one value (tally): from kNewShift on the new distances, below
// it the bytes the matches make beyond one each.
inline constexpr uint32_t kNewShift = 24;
static_assert(kMaxReadCount + kMaxMatch < 1u << kNewShift, "a call's bytes fit below the new distances' count");

// What the rounds take from a match symbol (256 on), each a load indexed
// by the symbol rather than bits unpacked from its entry: the distance it
// starts from (0 for the repeats, whose distance comes from the history),
// its extra bits (their count, and their mask for the i686 run, which
// takes them with the code), the length base, its row of the order moves
// and what it adds to the tally besides its length.
struct MatchSymbols {
    uint32_t start[kMainSymbols - kLengthSymbolBase];
    uint32_t extraBits[kMainSymbols - kLengthSymbolBase];
    uint32_t extraMask[kMainSymbols - kLengthSymbolBase];
    uint32_t lengthBase[kMainSymbols - kLengthSymbolBase];
    uint32_t orderRow[kMainSymbols - kLengthSymbolBase];
    uint32_t tally[kMainSymbols - kLengthSymbolBase];
};
constexpr MatchSymbols MakeMatchSymbols() {
    MatchSymbols table{};
    for (int symbol = kLengthSymbolBase; symbol < kMainSymbols; ++symbol) {
        const int k = symbol - kLengthSymbolBase;
        const bool fresh = symbol >= kFirstNewDistance;
        table.start[k] = fresh ? DistanceStart(symbol - kFirstNewDistance) : 0;
        table.extraBits[k] = fresh ? DistanceExtraBits(symbol - kFirstNewDistance) : 0;
        table.extraMask[k] = (uint32_t{1} << table.extraBits[k]) - 1;
        table.lengthBase[k] = LengthBase(symbol);
        table.orderRow[k] = (fresh ? 3 : static_cast<uint32_t>(k)) * 256; // a new distance moves as a repeat of age 3
        table.tally[k] = (fresh ? 1u << kNewShift : 0) - 1;
    }
    return table;
}
inline constexpr MatchSymbols kMatchSymbols = MakeMatchSymbols();

// The fast form's bits (StreamBits), with what the codes take.
struct ByteBits : StreamBits {
    uint32_t Peek() const { return static_cast<uint32_t>(buffer >> (kBits - kLookupBits)); }
    // The main or length code's symbol, its width consumed.
    uint32_t Decode(const uint32_t* entries, int) {
        Refill();
        const uint32_t entry = entries[Peek()];
        Consume(EntryWidth(entry));
        return EntrySymbol(entry);
    }
    // Right after a main code (Decode refilled): 1 <= n <= 21.
    uint32_t Take(int n) {
        static_assert(kRefilled - kLookupBits >= kMaxExtraBits, "a refill holds a main code and its extra bits");
        const uint32_t bits = Top(static_cast<uint32_t>(n));
        Consume(static_cast<uint32_t>(n));
        return bits;
    }
};

// The largest number of bytes a fast copy stores beyond its match's end
// (and puts back as they were).
inline constexpr uint32_t kCopyOverrun = 16;

// The fast form: the same steps on local copies (every byte stored into the
// ring may alias any record, so the records would be reread after each
// one), for a call whose output, and the copies' overrun, cannot reach the
// ring's end (the others take the plain form), so that the ring is written
// through a plain pointer. The copies are written back before anything else
// looks at them (a block header, a plain step, the return).
template <typename BitSource>
struct LocalState {
    BitSource in;
    uint8_t* data;
    uint8_t* out;
    uint8_t* end; // out + limit - produced
    uint32_t size;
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

    void Load(Decoder& d) {
        in.Load(d.bits);
        const Dictionary& ring = d.call->dictionary;
        data = ring.data;
        size = ring.size;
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

    // The same moves as RepeatDistance and EnterDistance, on the ages; by
    // selections rather than an index, so that the ages can stay in
    // registers and the moves need no branch.
    uint32_t Repeat(int age) {
        const uint32_t distance = age == 0 ? ages[0] : age == 1 ? ages[1] : age == 2 ? ages[2] : ages[3];
        ages[3] = age >= 3 ? ages[2] : ages[3];
        ages[2] = age >= 2 ? ages[1] : ages[2];
        ages[1] = age >= 1 ? ages[0] : ages[1];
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
    // Inline, so that each compiled run has its own copy in it.
    [[gnu::always_inline]] void Copy(uint32_t back, uint32_t length) {
        uint8_t* to = out;
        out += length;
        const uint32_t position = static_cast<uint32_t>(to - data);
        const uint32_t source = (position - back) & mask;
        if (source < position) {
            CopyNear(to, position - source, length);
        } else if (written == size) {
            // The source lies ahead of the target, at the ring's far end, and
            // may run across it: up to the end it is ahead of every byte
            // the copy stores, a forward block move; the rest starts at 0.
            const uint32_t first = size - source < length ? size - source : length;
            std::memmove(to, data + source, first);
            if (first < length) CopyNear(to + first, position + first, length - first);
        } else {
            // Written are the bytes below the count as loaded and those of
            // this call, below the target; the others read as zeros.
            for (uint32_t from = source; to < out; from = (from + 1) & mask) {
                *to = from < written || data + from < to ? data[from] : 0;
                ++to;
            }
        }
    }
    // A copy from back bytes behind the target, within the ring.
    [[gnu::always_inline]] static void CopyNear(uint8_t* to, uint32_t back, uint32_t length) {
        const uint8_t* from = to - back;
        uint8_t* const stop = to + length;
        if (back >= 8) {
            // Pieces of 8 bytes, each read from bytes final before it is
            // stored (the source lies at least a piece behind); two always,
            // so that most matches take no loop. The pieces may store up to
            // 15 bytes past the match: those are put back as they were,
            // since a later match may read them (the oldest history, ring
            // size back from the next symbols).
            static_assert(kCopyOverrun == 16, "two pieces past the match are kept");
            const uint64_t after = LoadPiece<uint64_t>(stop);
            const uint64_t afterThat = LoadPiece<uint64_t>(stop + 8);
            CopyPiece<uint64_t>(to, from);
            CopyPiece<uint64_t>(to + 8, from + 8);
            for (to += 16, from += 16; to < stop; to += 8, from += 8) CopyPiece<uint64_t>(to, from);
            std::memcpy(stop, &after, sizeof after);
            std::memcpy(stop + 8, &afterThat, sizeof afterThat);
        } else if (back == 1) {
            std::memset(to, *from, length);
        } else {
            for (; to < stop; ++to, ++from) *to = *from;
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

using FastState = LocalState<ByteBits>;

static_assert(kLookupBits + kMaxExtraBits < 256, "what a code takes fits the low byte of an entry");

// What each symbol's packed entry holds beside its width, by code.
struct EntryParts {
    uint32_t main[kMainSymbols];
    uint32_t length[kMainSymbols]; // the lookup may hold any symbol of the main range
};
constexpr EntryParts MakeEntryParts() {
    EntryParts parts{};
    for (int symbol = 0; symbol < kMainSymbols; ++symbol) {
        const uint32_t plain = static_cast<uint32_t>(symbol) << kEntrySymbolShift;
        parts.length[symbol] = plain;
        parts.main[symbol] = plain;
        if (symbol >= kLengthSymbolBase) {
            const uint32_t extra = symbol >= kFirstNewDistance ? DistanceExtraBits(symbol - kFirstNewDistance) : 0;
            parts.main[symbol] += extra | extra << kEntryExtraShift | LengthBase(symbol) << kEntryBaseShift;
        }
    }
    return parts;
}
inline constexpr EntryParts kEntryParts = MakeEntryParts();

// The fast form's run written for 32-bit x86 (lz77_i686.cpp; plain C++
// elsewhere), and the same compiled for x86 CPUs with SSE2.
void DecodeRunI686(const Lz77Decoder& lz, FastState& state);
#if defined(__i386__) || defined(__x86_64__)
void DecodeRunI686Sse2(const Lz77Decoder& lz, FastState& state);
#endif
