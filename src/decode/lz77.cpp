// The LZ77 block decoder: each block sends its two codes and a symbol
// count; symbols are literals, repeats of one of the last four distances,
// or new distances, and every byte goes into the dictionary ring.
//
// The symbol loop is written once (DecodeWith, DecodeSymbol) over two forms
// of its state. The plain form works on the decoder's records step by step,
// through SkipBits, PutByte and CopyMatch; it is the reference. The fast
// form (LocalState) holds copies in locals: the bits in a 64-bit buffer
// refilled from a byte-ordered view of the words, lookup entries that carry
// what a code takes, the ring written through a pointer, matches copied in
// pieces; most symbols go in rounds of several (DecodeRounds). It serves the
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

// A lookup entry of the fast forms: what decoding a code needs in one load.
//   bits 0..7    the bits the code takes: its width, and for a new distance
//                also its extra bits, so that one shift consumes both
//   bits 8..12   the extra bits among them
//   bits 13..15  the length base of a match symbol (it follows from the
//                symbol alone: a new distance's extra bits set its range)
//   bits 16..31  the symbol
constexpr int kEntryExtraShift = 8;
constexpr int kEntryBaseShift = 13;
constexpr int kEntrySymbolShift = 16;
constexpr uint32_t kLiteralEntryEnd = uint32_t{kLengthSymbolBase} << kEntrySymbolShift;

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

struct DistanceStarts {
    uint32_t start[kMainSymbols - kFirstNewDistance];
};
constexpr DistanceStarts MakeDistanceStarts() {
    DistanceStarts table{};
    for (int k = 0; k < kMainSymbols - kFirstNewDistance; ++k) table.start[k] = DistanceStart(k);
    return table;
}
constexpr DistanceStarts kDistanceStarts = MakeDistanceStarts();

// The fast form's bits, read from the stream-ordered bytes of the bit
// buffer (StreamBytes), in a 64-bit buffer. On 32-bit hosts too: it takes
// two registers there and each of its shifts several instructions, but a
// 32-bit buffer, refilled to only 24 bits, needs three refills per match
// and one per literal, and takes more instructions in all.
//   next    the first byte not yet in the buffer
//   buffer  its top count bits are the next bits of the stream; the bits
//           below them are zeros or the stream's bits that follow
//   count   0..63 between operations
// Refill tops the buffer up to 56 bits or more without a branch: the 8
// bytes at next go in below the count bits (the bits already there are the
// same), and next moves on by the whole bytes taken. The consumed bits end
// at bit 8 * (next - stream) - count.
struct ByteBits {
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
    uint32_t Peek() const { return static_cast<uint32_t>(buffer >> (kBits - kLookupBits)); }
    void Consume(uint32_t n) {
        buffer <<= n;
        count -= n;
    }
    // The top n bits, 0 <= n <= 21, when that many are buffered: shifted in
    // two steps, as n may be 0.
    uint32_t Top(uint32_t n) const {
        return static_cast<uint32_t>(buffer >> 1 >> (kBits - 1 - n)) & ((uint32_t{1} << n) - 1);
    }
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
// The bytes a refill loads lie within the stream bytes: the refills of
// granted symbols come before the refill bit.
static_assert((kRefillBit - 1 + 63) / 8 + 8 <= kStartBytes + kStreamSlack, "a refill reads only the stream bytes");

// The largest number of bytes a fast copy stores beyond its match's end
// (and puts back as they were).
constexpr uint32_t kCopyOverrun = 16;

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
constexpr EntryParts kEntryParts = MakeEntryParts();

// Literals per round: as many as fit a refill with the next code's lookup.
constexpr int kRoundLiterals = ByteBits::kRefilled / kLookupBits - 1;
static_assert(kRoundLiterals >= 1 && kRoundLiterals <= 4, "a round takes 1 to 4 literals");

// Rounds of symbols for as long as a whole round fits the grant and the
// limit: kRoundLiterals symbols granted, more bytes than that to go. A
// round refills the buffer to 56 bits or more, then decodes up to
// kRoundLiterals literals (4: 44 bits, and 11 for the next lookup), or one
// match (its code with the extra bits in one shift, then the length code:
// at most 43 bits, and the next lookup's 11). The entry of each main code is
// looked up before the symbol ahead of it is finished.
[[gnu::always_inline]] inline void DecodeRounds(const Lz77Decoder& lz, FastState& state) {
    ByteBits& in = state.in;
    const uint32_t* const mainEntries = lz.mainEntries;
    const uint32_t* const lengthEntries = lz.lengthEntries;
    in.Refill();
    uint32_t entry = mainEntries[in.Peek()];
    while (state.left >= uint32_t{kRoundLiterals} && state.end - state.out > kRoundLiterals) {
        in.Refill();
        if (entry < kLiteralEntryEnd) {
            // Unrolled on 64-bit hosts; on 32-bit ones the loop spills less.
#if UINTPTR_MAX > 0xFFFFFFFFu
#pragma GCC unroll 4
#else
#pragma GCC unroll 1
#endif
            for (int k = 1; k <= kRoundLiterals; ++k) {
                in.Consume(EntryTaken(entry));
                *state.out++ = static_cast<uint8_t>(EntrySymbol(entry));
                --state.left;
                entry = mainEntries[in.Peek()];
                if (k == kRoundLiterals || entry >= kLiteralEntryEnd) break;
            }
            continue;
        }
        static_assert(ByteBits::kRefilled >= kMaxSymbolBits + kLookupBits, "a match and the next lookup fit a refill");
        // The extra bits end where the code's bits end; shifted in two
        // steps, as a code may take 0 bits in all.
        const uint32_t extra = static_cast<uint32_t>(in.buffer >> 1 >> (ByteBits::kBits - 1 - EntryTaken(entry))) &
                               ((1u << EntryExtra(entry)) - 1);
        in.Consume(EntryTaken(entry));
        --state.left;
        const uint32_t symbol = EntrySymbol(entry);
        uint32_t distance;
        if (symbol < kFirstNewDistance) {
            distance = state.Repeat(static_cast<int>(symbol) - kLengthSymbolBase);
        } else {
            distance = kDistanceStarts.start[symbol - kFirstNewDistance] + extra;
            state.Enter(distance);
        }
        const uint32_t lengthEntry = lengthEntries[in.Peek()];
        in.Consume(EntryTaken(lengthEntry));
        state.Copy(distance + 1, EntrySymbol(lengthEntry) + EntryBase(entry));
        entry = mainEntries[in.Peek()];
    }
}

// One symbol of the current block.
template <typename State>
[[gnu::always_inline]] inline void DecodeSymbol(const Lz77Decoder& lz, State& state) {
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
[[gnu::always_inline]] inline void RunSymbols(const Lz77Decoder& lz, State& run) {
    do {
        if constexpr (std::is_same_v<State, FastState>) {
            if (run.left >= uint32_t{kRoundLiterals} && run.end - run.out > kRoundLiterals) {
                DecodeRounds(lz, run);
                continue;
            }
        }
        DecodeSymbol(lz, run);
    } while (run.Steady());
}

template <typename State>
[[gnu::noinline]] void DecodeRun(const Lz77Decoder& lz, State& state) {
    State run = state;
    RunSymbols(lz, run);
    state = run;
}

// The fast form's run compiled once more for CPUs with BMI2 (shifts by a
// register that leave the flags alone), taken when the CPU has it. Every
// such CPU has SSE2 as well, which the 32-bit build does not assume
// otherwise: its 8-byte copies then take one register each.
#if defined(__x86_64__) || defined(__i386__)
[[gnu::noinline, gnu::target("bmi2,sse2")]] void DecodeRunBmi2(const Lz77Decoder& lz, FastState& state) {
    FastState run = state;
    RunSymbols(lz, run);
    state = run;
}
#endif

using RunFunction = void (*)(const Lz77Decoder&, FastState&);
RunFunction g_fastRun = nullptr; // chosen on first use, for the process: it depends on the CPU alone

RunFunction RunFor(FastRun run) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (run == FastRun::Bmi2) return __builtin_cpu_supports("bmi2") ? DecodeRunBmi2 : nullptr;
#else
    if (run == FastRun::Bmi2) return nullptr;
#endif
    return DecodeRun<FastState>;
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
        } else if constexpr (std::is_same_v<State, FastState>) {
            if (!g_fastRun) g_fastRun = RunFor(FastRun::Bmi2) ? RunFor(FastRun::Bmi2) : RunFor(FastRun::Portable);
            g_fastRun(d.lz, state);
        } else {
            DecodeRun(d.lz, state);
        }
    }
    state.Store(d);
}

} // namespace

bool StartBlock(Decoder& d) {
    Lz77Decoder& lz = d.lz;
    const PackedLookup mainEntries{kEntryParts.main, lz.mainEntries};
    const PackedLookup lengthEntries{kEntryParts.length, lz.lengthEntries};
    if (!ReadCodeTable(d.bits, d.sort, kLookupBits, lz.mainCode.lookup, lz.mainCode.widths, kMainSymbols - 1,
                       &mainEntries) ||
        !ReadCodeTable(d.bits, d.sort, kLookupBits, lz.lengthCode.lookup, lz.lengthCode.widths, kLengthSymbols - 1,
                       &lengthEntries)) {
        // Ends this call's production; the next call tries a new block header.
        // The caller delivers the ring's bytes up to the limit as they are;
        // those never written are cleared first.
        Dictionary& ring = d.call->dictionary;
        ClearUnwritten(ring, ring.position, static_cast<uint32_t>(lz.limit - lz.produced));
        lz.produced = lz.limit;
        return false;
    }
    lz.blockSymbolsLeft = static_cast<int16_t>(PeekBits(d.bits, kSymbolCountBits));
    SkipBits(d.bits, kSymbolCountBits);
    return true;
}

void DecodeSymbols(Decoder& d) {
    // A call's output can reach the ring's end about once in every
    // size / count calls; that call takes the plain form.
    const Dictionary& ring = d.call->dictionary;
    const int32_t toProduce = d.lz.limit - d.lz.produced;
    if (toProduce <= 0 || ring.position + static_cast<uint32_t>(toProduce) - 1 + kMaxMatch + kCopyOverrun >= ring.size) {
        DecodeSymbolsPlain(d);
        return;
    }
    FastState state;
    DecodeWith(d, state);
}

bool SelectFastRun(FastRun run) {
    const RunFunction function = RunFor(run);
    if (function) g_fastRun = function;
    return function != nullptr;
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
