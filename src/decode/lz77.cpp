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

#include <cstddef>
#include <type_traits>

#include "decode/decoder.h"
#include "decode/dictionary.h"
#include "decode/lz77_fast.h"

namespace {

constexpr int kSymbolCountBits = 15;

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


// Literals per round: as many as fit a refill with the next code's lookup.
constexpr int kRoundLiterals = ByteBits::kRefilled / kLookupBits - 1;
static_assert(kRoundLiterals >= 1 && kRoundLiterals <= 4, "a round takes 1 to 4 literals");

// Makes the compiler compute value here, whatever its uses.
template <typename T>
[[gnu::always_inline]] inline void Materialize(T& value) {
    asm("" : "+r"(value));
}

// The length code's entries lie at a fixed distance after the main code's,
// within the decoder: one register reaches both.
constexpr size_t kLengthEntriesAfter = offsetof(Lz77Decoder, lengthEntries) - offsetof(Lz77Decoder, mainEntries);
[[gnu::always_inline]] inline uint32_t LengthEntry(const uint32_t* mainEntries, size_t index) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(mainEntries) + kLengthEntriesAfter)[index];
}

// The rounds' copy of a match from back >= 16 bytes behind the target,
// within the ring: CopyNear's way in pieces of 16 bytes, two always (most
// matches are shorter than 32 bytes: no loop then), up to 31 bytes past
// the match put back as they were.
constexpr uint32_t kWidePiece = 16;
constexpr uint32_t kWideOverrun = 2 * kWidePiece;
[[gnu::always_inline]] inline void CopyWide(uint8_t* to, uint32_t back, uint32_t length) {
    struct Piece {
        uint8_t bytes[kWidePiece];
    };
    const auto load = [](const uint8_t* from) {
        Piece piece;
        std::memcpy(&piece, from, sizeof piece);
        return piece;
    };
    const uint8_t* from = to - back;
    uint8_t* const stop = to + length;
    const Piece after = load(stop);
    const Piece afterThat = load(stop + kWidePiece);
    Piece piece = load(from);
    std::memcpy(to, &piece, sizeof piece);
    piece = load(from + kWidePiece);
    std::memcpy(to + kWidePiece, &piece, sizeof piece);
    for (to += 2 * kWidePiece, from += 2 * kWidePiece; to < stop; to += kWidePiece, from += kWidePiece) {
        piece = load(from);
        std::memcpy(to, &piece, sizeof piece);
    }
    std::memcpy(stop, &after, sizeof after);
    std::memcpy(stop + kWidePiece, &afterThat, sizeof afterThat);
}
static_assert(kWideOverrun >= kCopyOverrun, "the wide copy's overrun bounds every copy's");

// Rounds of symbols for as long as a whole round fits the block's count,
// the bits before the refill and the limit. A round refills the buffer to
// 56 bits or more, then decodes up to kRoundLiterals literals (4: 44 bits,
// and 11 for the next lookup), or one match (its code with the extra bits
// in one shift, then the length code: at most 43 bits, and the next
// lookup's 11). The entry of each main code is looked up before the symbol
// ahead of it is finished.
//
// Written for the registers: the state's hot fields are held in locals and
// written back at the end. Two bounds: one on out stands for the block's
// count and the limit (every symbol makes one byte at least), one on next
// for the bits before the refill (the consumed bits end before 8 bits per
// byte of next: a round starts while those leave room for its 44 bits).
// The rounds take their own symbols rather than the grant's, and leave an
// empty grant with the block's exact count, so that the next step makes a
// new grant. False when no round fits. The count keeps only its low 8 bits
// exact: whole entries are taken from it, as the buffer is shifted by a
// whole entry (a shift takes only its count's low 6 bits), which saves
// masking out the bits an entry takes.
[[gnu::always_inline]] inline bool DecodeRounds(const Lz77Decoder& lz, FastState& state) {
    const uint32_t* const mainEntries = lz.mainEntries;
    const uint8_t* next = state.in.next;
    uint64_t buffer = state.in.buffer;
    uint32_t count = state.in.count;
    uint8_t* out = state.out;
    uint8_t* const start = out;
    // Symbols are counted by the bytes they make: one a literal, length a
    // match, so the symbols so far are out - start less the matches' lengths
    // less one each, summed in the low bits of tally. Its bits from
    // kNewShift on count the new distances (modulo 4 is what counts).
    uint32_t tally = 0;
    uint32_t slots[4] = {state.ages[0], state.ages[1], state.ages[2], state.ages[3]};
    uint32_t order = kOrderInAge;
    // The caller starts rounds with kRoundLiterals or more granted and more
    // than kRoundLiterals bytes to go, so that many symbols or more are left
    // in the block: a count of 0 there is a block just started, of 65536.
    const uint32_t blockLeft = static_cast<uint16_t>(state.SymbolsLeft()) == 0
                                   ? 0x10000u
                                   : static_cast<uint16_t>(state.SymbolsLeft());
    // A round starts with kRoundLiterals or more symbols left, more than
    // kRoundLiterals bytes to go, and room for its 44 bits or fewer before
    // the refill bit. Bounded by next, the bits are tested once a round;
    // bounded by out as well, at 21.5 bits for a byte at most, the rounds
    // stopped after a sixth of the bits they could take, every few hundred
    // bytes.
    constexpr uint32_t kRoundBits = kRoundLiterals * kLookupBits;
    static_assert(kRoundBits >= kMaxSymbolBits, "a match takes no more bits than a round of literals");
    const uint8_t* const nextBound = state.in.stream + (kRefillBit - 1 - kRoundBits) / 8;
    const uint32_t byBlock = blockLeft - (kRoundLiterals - 1);
    const uint32_t byEnd = static_cast<uint32_t>(state.end - out) - kRoundLiterals;
    uint8_t* const bound = out + (byBlock < byEnd ? byBlock : byEnd);
    if (bound <= out || next > nextBound) return false;
    const auto refill = [&] {
        uint64_t bytes;
        std::memcpy(&bytes, next, sizeof bytes);
        if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
        buffer |= bytes >> (count & 63);
        next += (~count >> 3) & 7; // (63 - count) / 8 whole bytes fit
        count |= ByteBits::kRefilled;
    };
    const auto consume = [&](uint32_t entry) {
        buffer <<= entry & 63;
        count -= entry;
    };
    // The shift of a lookup held in a register: a shift by a register
    // (BMI2's shrx) leaves the buffer as it is, where one by a constant
    // takes a copy first.
    uint32_t lookupShift = ByteBits::kBits - kLookupBits;
    Materialize(lookupShift);
    const auto peek = [&] { return static_cast<size_t>(buffer >> (lookupShift & 63)); };
    static_assert(ByteBits::kBits - 1 <= 0xFF, "the count's low 8 bits hold it");
    static_assert(kLookupBits + kMaxExtraBits < ByteBits::kBits, "a shift by an entry's bits is below 64");

    refill();
    uint32_t entry = mainEntries[peek()];
    while (out < bound && next <= nextBound) {
        refill();
        if (entry < kLiteralEntryEnd) {
            // Unrolled on 64-bit hosts; on 32-bit ones the loop spills less.
#if UINTPTR_MAX > 0xFFFFFFFFu
#pragma GCC unroll 4
#else
#pragma GCC unroll 1
#endif
            for (int k = 1; k <= kRoundLiterals; ++k) {
                consume(entry);
                *out++ = static_cast<uint8_t>(EntrySymbol(entry));
                entry = mainEntries[peek()];
                if (k == kRoundLiterals || entry >= kLiteralEntryEnd) break;
            }
            continue;
        }
        static_assert(ByteBits::kRefilled >= kMaxSymbolBits + kLookupBits, "a match and the next lookup fit a refill");
        // The extra bits end where the code's bits end: the low ones of the
        // top EntryTaken bits (a shift by 64 - 0 takes 0 as a count, and
        // then no extra bits are kept either).
        const uint32_t taken = EntryTaken(entry);
        const size_t symbol = size_t{EntrySymbol(entry)} - kLengthSymbolBase;
        const uint32_t extra = static_cast<uint32_t>(buffer >> ((ByteBits::kBits - taken) & 63)) &
                               ~(~0u << kMatchSymbols.extraBits[symbol]);
        consume(entry);
        // A repeat of age 0..3, or a new distance, which enters as a repeat
        // of age 3 would, with its own value: selections, no branch (the
        // kind of a match is hard to predict; measured about 3 % faster).
        const bool repeat = symbol < kFirstNewDistance - kLengthSymbolBase;
        order = kOrderMoves.next[kMatchSymbols.orderRow[symbol] + order];
        const uint32_t slot = order & 3;
        // Both made, then one chosen: the compiler would otherwise make the
        // one it sees needed only on one side there, behind a branch.
        uint32_t fresh = kMatchSymbols.start[symbol] + extra;
        uint32_t repeated = slots[slot];
        Materialize(fresh);
        Materialize(repeated);
        const uint32_t distance = repeat ? repeated : fresh;
        slots[slot] = distance;
        const uint32_t lengthEntry = LengthEntry(mainEntries, peek());
        consume(lengthEntry);
        const uint32_t length = EntrySymbol(lengthEntry) + kMatchSymbols.lengthBase[symbol];
        tally += length + kMatchSymbols.tally[symbol];
        const uint32_t back = distance + 1;
        uint8_t* const to = out;
        out += length;
        if (back >= kWidePiece && back <= static_cast<uint32_t>(to - state.data)) [[likely]] {
            CopyWide(to, back, length);
        } else if (back >= 8 && back <= static_cast<uint32_t>(to - state.data)) {
            FastState::CopyNear(to, back, length);
        } else {
            state.out = to;
            state.Copy(back, length);
        }
        entry = mainEntries[peek()];
    }
    state.in.next = next;
    state.in.buffer = buffer;
    state.in.count = count & 0xFF;
    state.out = out;
    const uint32_t symbols = static_cast<uint32_t>(out - start) - (tally & ((1u << kNewShift) - 1));
    state.symbolsLeft = static_cast<int16_t>(blockLeft - symbols);
    state.granted = state.left = 0;
    state.index = static_cast<int>((static_cast<uint32_t>(state.index) + (tally >> kNewShift)) & 3);
    for (int age = 0; age < 4; ++age) state.ages[age] = slots[(order >> 2 * age) & 3];
    return true;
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
            if (run.left >= uint32_t{kRoundLiterals} && run.end - run.out > kRoundLiterals && DecodeRounds(lz, run))
                continue;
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
    if (run == FastRun::I686Sse2) return __builtin_cpu_supports("sse2") ? DecodeRunI686Sse2 : nullptr;
#else
    if (run == FastRun::Bmi2 || run == FastRun::I686Sse2) return nullptr;
#endif
    if (run == FastRun::I686) return DecodeRunI686;
    return DecodeRun<FastState>;
}

// The best run this CPU has. On 32-bit x86 the run written for it, also on
// CPUs with BMI2: it decodes faster there than the BMI2 run.
RunFunction BestRun() {
#if defined(__i386__)
    if (const RunFunction sse2 = RunFor(FastRun::I686Sse2)) return sse2;
    return RunFor(FastRun::I686);
#else
    if (const RunFunction bmi2 = RunFor(FastRun::Bmi2)) return bmi2;
    return RunFor(FastRun::Portable);
#endif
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
            if (!g_fastRun) g_fastRun = BestRun();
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
    if (toProduce <= 0 || ring.position + static_cast<uint32_t>(toProduce) - 1 + kMaxMatch + kWideOverrun >= ring.size) {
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

const char* FastRunName(FastRun run) {
    switch (run) {
    case FastRun::Portable: return "portable";
    case FastRun::Bmi2: return "BMI2";
    case FastRun::I686: return "i686";
    case FastRun::I686Sse2: return "i686, SSE2";
    }
    return "?";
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
