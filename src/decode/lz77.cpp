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
