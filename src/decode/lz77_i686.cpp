// The fast form's run written for 32-bit x86, where seven registers have to
// hold the loop. It keeps the portable run's state, the layout of its bit
// buffer and its copies; what differs is how the buffer is held, consumed
// and refilled, and how the rounds end.
// - The 64-bit buffer is held as two words, and every shift of it is by
//   less than 32: one shld and one shl, the count in cl. The entry looked
//   up goes into ecx as it is, so that its low byte, the bits its code
//   takes, is the count: no move or mask between the lookup and the shift.
//   The compiler makes a 64-bit shift by a variable count a test of its
//   bit 5 and two moves more, and, short of registers, shifts the buffer in
//   memory.
// - A match takes its code and extra bits in one step (their top bits are
//   the extra bits with the code above them), and its distance from the
//   history by the order moves of the portable rounds: no branch on the
//   kind of a match, which the branches of the repeats' moves cost (0.59 ->
//   0.67 x libdeflate under wine).
// - Rounds of up to four literals or one match run while bounds tested once
//   a round hold; the last symbols before a bound go through the same
//   round, which then takes as many as the grant and the limit leave it, so
//   that every symbol goes through the round: no second step for them,
//   whose state the compiler would keep in memory.
// Taken on 32-bit x86 in place of the portable run, also where the CPU has
// BMI2: measured faster than the portable run's BMI2 form there.
#include "decode/lz77_fast.h"

namespace {

// The run's bit buffer (StreamBits) in registers:
//   high, low  StreamBits::buffer, its top word and its bottom one
//   count      StreamBits::count in its low 8 bits; whole entries are taken
//              from it, the bits above them left as they fall
//   next       StreamBits::next
struct RunBits {
    uint32_t high;
    uint32_t low;
    uint32_t count;
    const uint8_t* next;

    void Load(const StreamBits& in) {
        high = static_cast<uint32_t>(in.buffer >> 32);
        low = static_cast<uint32_t>(in.buffer);
        count = in.count;
        next = in.next;
    }
    void Store(StreamBits& in) const {
        in.buffer = uint64_t{high} << 32 | low;
        in.count = count & 0xFF;
        in.next = next;
    }
    uint32_t Peek() const { return high >> (32 - kLookupBits); }
};

// Consumes the bits an entry's code takes (its low byte, below 32).
[[gnu::always_inline]] inline void Consume(RunBits& bits, uint32_t entry) {
#if defined(__i386__)
    asm("shldl %%cl, %[low], %[high]\n\t"
        "shll %%cl, %[low]"
        : [high] "+r"(bits.high), [low] "+r"(bits.low)
        : "c"(entry)
        : "cc");
#else
    const uint64_t buffer = (uint64_t{bits.high} << 32 | bits.low) << EntryTaken(entry);
    bits.high = static_cast<uint32_t>(buffer >> 32);
    bits.low = static_cast<uint32_t>(buffer);
#endif
    bits.count -= entry;
}

// Consumes the bits a match entry takes, 1 to 32 (its code and the extra
// bits), and returns them. Only the widest distance with the longest code
// takes 32, where the shifts by cl, which count modulo 32, take none.
[[gnu::always_inline]] inline uint32_t Take(RunBits& bits, uint32_t entry) {
    static_assert(kLookupBits + kMaxExtraBits <= 32, "a match entry takes 32 bits at most");
    uint32_t taken;
#if defined(__i386__)
    asm("xorl %[taken], %[taken]\n\t"
        "shldl %%cl, %[high], %[taken]\n\t"
        "shldl %%cl, %[low], %[high]\n\t"
        "shll %%cl, %[low]"
        : [taken] "=&r"(taken), [high] "+r"(bits.high), [low] "+r"(bits.low)
        : "c"(entry)
        : "cc");
#else
    const uint32_t n = EntryTaken(entry) & 31;
    const uint64_t buffer = uint64_t{bits.high} << 32 | bits.low;
    taken = n == 0 ? 0 : static_cast<uint32_t>(buffer >> (64 - n));
    const uint64_t rest = buffer << n;
    bits.high = static_cast<uint32_t>(rest >> 32);
    bits.low = static_cast<uint32_t>(rest);
#endif
    if (EntryTaken(entry) == 32) [[unlikely]] {
        asm(""); // a branch: selections here would hold up the shifts of every match
        taken = bits.high;
        bits.high = bits.low;
        bits.low = 0;
    }
    bits.count -= entry;
    return taken;
}

uint32_t LoadBig(const uint8_t* from) {
    uint32_t word;
    std::memcpy(&word, from, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    return word;
}

// StreamBits::Refill on the halves: the 8 bytes at next go in below the
// count bits. With 32 bits or more in the buffer, only the bottom half
// changes; then the top half, which the next lookups read, is left alone,
// the compiler taking a branch rather than selections that would make it
// wait for the count (measured: selections 0.67 -> 0.61 x libdeflate).
[[gnu::always_inline]] inline void Refill(RunBits& bits) {
    const uint32_t count = bits.count & 63;
    uint32_t first = LoadBig(bits.next);
    uint32_t second = LoadBig(bits.next + 4);
#if defined(__i386__)
    asm("shrdl %%cl, %[first], %[second]\n\t"
        "shrl %%cl, %[first]"
        : [first] "+r"(first), [second] "+r"(second)
        : "c"(count)
        : "cc");
#else
    const uint64_t bytes = (uint64_t{first} << 32 | second) >> (count & 31);
    first = static_cast<uint32_t>(bytes >> 32);
    second = static_cast<uint32_t>(bytes);
#endif
    // By 32 or more, the 8 bytes' top word goes below the count bits.
    const bool half = (count & 32) != 0;
    bits.high |= half ? 0 : first;
    bits.low |= half ? first : second;
    bits.next += (~count >> 3) & 7; // (63 - count) / 8 whole bytes fit
    bits.count |= ByteBits::kRefilled;
}

// Up to kRoundSymbols literals or one match per round: 4 literals take 44
// bits and a match 43, with 11 for the next code's lookup.
constexpr uint32_t kRoundSymbols = ByteBits::kRefilled / kLookupBits - 1;
static_assert(kRoundSymbols == 4, "a round takes 4 literals");
static_assert(ByteBits::kRefilled >= kMaxSymbolBits + kLookupBits, "a match and the next lookup fit a refill");

// A match's distance: the history's for a repeat (symbol 0..3 from 256
// on), the one made from its extra bits for a new distance. A selection:
// the compiler makes it a branch, which mispredicts (measured 0.702 ->
// 0.710 x libdeflate under wine).
[[gnu::always_inline]] inline uint32_t RepeatedOrMade(uint32_t symbol, uint32_t repeated, uint32_t made) {
    static_assert(kFirstNewDistance - kLengthSymbolBase == 4, "four repeats");
#if defined(__i386__)
    asm("cmpl $4, %[symbol]\n\t"
        "cmovael %[made], %[distance]"
        : [distance] "+r"(repeated)
        : [symbol] "r"(symbol), [made] "rm"(made)
        : "cc");
    return repeated;
#else
    return symbol < 4 ? repeated : made;
#endif
}

// Rounds for as long as the state stays steady. Entered, as the portable
// run is, with a symbol granted and below the limit. The next main code's
// entry is looked up before the symbol ahead of it is finished (for a
// match, before its copy, whose branches then cannot hold it up), and
// carried into the next round. First the rounds of up to kRoundSymbols
// literals for as long as bounds tested once a round allow them (out for
// the block's count and the limit, next for the bits before the refill),
// then rounds that take as many symbols as the grant and the limit leave
// them, for the last symbols before a bound.
[[gnu::always_inline]] inline void RunSymbols(const Lz77Decoder& lz, FastState& state) {
    FastState run = state;
    const uint32_t* const mainEntries = lz.mainEntries;
    const uint32_t* const lengthEntries = lz.lengthEntries;
    RunBits bits;
    run.in.Refill();
    bits.Load(run.in);
    // The history as the portable rounds keep it; run.ages and run.index
    // are made from it at the end.
    uint32_t slots[4] = {run.ages[0], run.ages[1], run.ages[2], run.ages[3]};
    uint32_t order = kOrderInAge;
    uint32_t newDistances = 0;
    uint32_t entry = mainEntries[bits.Peek()];
    // One round of up to symbols literals or one match; the symbols it took.
    const auto round = [&](uint32_t symbols) __attribute__((always_inline)) {
        Refill(bits);
        if (entry < kLiteralEntryEnd) {
            // Counted by the output pointer: one register less than a count.
            uint8_t* const start = run.out;
            uint8_t* const stop = start + symbols;
            do {
                Consume(bits, entry);
                *run.out++ = static_cast<uint8_t>(EntrySymbol(entry));
                entry = mainEntries[bits.Peek()];
            } while (run.out != stop && entry < kLiteralEntryEnd);
            return static_cast<uint32_t>(run.out - start);
        }
        const uint32_t taken = Take(bits, entry);
        // A repeat of age 0..3, or a new distance, which moves as a repeat
        // of age 3 would, with its own value.
        const uint32_t symbol = EntrySymbol(entry) - kLengthSymbolBase;
        order = kOrderMoves.next[kMatchSymbols.orderRow[symbol] + order];
        const uint32_t slot = order & 3;
        const uint32_t made = kMatchSymbols.start[symbol] + (taken & kMatchSymbols.extraMask[symbol]);
        const uint32_t distance = RepeatedOrMade(symbol, slots[slot], made);
        slots[slot] = distance;
        // 1 for a new distance, by arithmetic: a comparison here would join
        // the choice above behind a branch.
        newDistances += (symbol + (0x80000000u - 4)) >> 31;
        const uint32_t lengthEntry = lengthEntries[bits.Peek()];
        Consume(bits, lengthEntry);
        const uint32_t length = EntrySymbol(lengthEntry) + EntryBase(entry);
        entry = mainEntries[bits.Peek()];
        run.Copy(distance + 1, length);
        return uint32_t{1};
    };

    // A round of kRoundSymbols fits while that many symbols are left in the
    // block and bytes before the limit (every symbol makes a byte or more),
    // and while the bits consumed, which end before 8 for each byte of next,
    // leave room for its kRoundSymbols * kLookupBits bits before the refill.
    const uint32_t blockLeft = static_cast<uint16_t>(run.SymbolsLeft()) == 0
                                   ? 0x10000u
                                   : static_cast<uint16_t>(run.SymbolsLeft());
    const uint32_t room = static_cast<uint32_t>(run.end - run.out);
    const uint32_t byBlock = blockLeft >= kRoundSymbols ? blockLeft - (kRoundSymbols - 1) : 0;
    const uint32_t byEnd = room > kRoundSymbols ? room - kRoundSymbols : 0;
    uint8_t* const bound = run.out + (byBlock < byEnd ? byBlock : byEnd);
    const uint8_t* const nextBound = run.in.stream + (kRefillBit - 1 - kRoundSymbols * kLookupBits) / 8;
    static_assert(kRoundSymbols * kLookupBits >= kMaxSymbolBits, "a match takes no more bits than a round of literals");
    if (run.out < bound && bits.next <= nextBound) {
        uint32_t symbols = 0;
        do {
            symbols += round(kRoundSymbols);
        } while (run.out < bound && bits.next <= nextBound);
        // The grant is left empty, with the block's exact count, so that
        // the next test makes a new one.
        run.symbolsLeft = static_cast<int16_t>(blockLeft - symbols);
        run.granted = run.left = 0;
        bits.Store(run.in);
        if (!run.Steady()) goto done;
    }
    do {
        const uint32_t bytes = static_cast<uint32_t>(run.end - run.out);
        const uint32_t grant = run.left < bytes ? run.left : bytes;
        run.left -= round(grant < kRoundSymbols ? grant : kRoundSymbols);
        // Steady, with the bits stored for a new grant when this one is used up.
    } while (run.out < run.end && (run.left != 0 || (bits.Store(run.in), run.Steady())));
done:
    bits.Store(run.in);
    run.index = static_cast<int>((static_cast<uint32_t>(run.index) + newDistances) & 3);
    for (int age = 0; age < 4; ++age) run.ages[age] = slots[(order >> 2 * age) & 3];
    state = run;
}

} // namespace

void DecodeRunI686(const Lz77Decoder& lz, FastState& state) { RunSymbols(lz, state); }

#if defined(__i386__) || defined(__x86_64__)
// With SSE2, the 8-byte pieces of a copy take one register each.
[[gnu::target("sse2")]] void DecodeRunI686Sse2(const Lz77Decoder& lz, FastState& state) { RunSymbols(lz, state); }
#endif
