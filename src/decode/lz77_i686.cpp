// The fast form's run written for 32-bit x86, where seven registers have to
// hold the loop. It keeps the portable run's state, bit buffer, refill and
// copies; what differs is how the buffer is consumed and how a round ends.
// - Every shift of the 64-bit buffer is by less than 32: the main code and
//   its extra bits are consumed in two steps (both together may take 32),
//   and each step is one shld and one shl in registers. The compiler makes
//   a 64-bit shift by a variable count a test of its bit 5 and two moves
//   more, and, short of registers, shifts the buffer in memory.
// - A round takes as many symbols as the grant and the limit leave it, so
//   that every symbol goes through the round: no second step for the last
//   symbols of a grant, whose state the compiler would keep in memory.
// Taken on 32-bit x86 in place of the portable run, also where the CPU has
// BMI2: measured faster than the portable run's BMI2 form there.
#include "decode/lz77_fast.h"

namespace {

// Consumes n < 32 bits. On i686 the two halves are shifted in registers
// by one shld and one shl: written out, as the compiler, short of
// registers, otherwise shifts the buffer in memory, and tests bit 5 of the
// count wherever it cannot see that the count is below 32.
[[gnu::always_inline]] inline void Consume(ByteBits& in, uint32_t n) {
#if defined(__i386__)
    uint32_t high = static_cast<uint32_t>(in.buffer >> 32);
    uint32_t low = static_cast<uint32_t>(in.buffer);
    asm("shldl %%cl, %[low], %[high]\n\tshll %%cl, %[low]" : [high] "+r"(high), [low] "+r"(low) : "c"(n) : "cc");
    in.buffer = uint64_t{high} << 32 | low;
#else
    in.buffer <<= n;
#endif
    in.count -= n;
}

// The top n bits of the buffer, 0 <= n < 32 (none when n is 0): shifted
// into a cleared register.
[[gnu::always_inline]] inline uint32_t TopBits(const ByteBits& in, uint32_t n) {
#if defined(__i386__)
    uint32_t bits;
    asm("xorl %[bits], %[bits]\n\tshldl %%cl, %[high], %[bits]"
        : [bits] "=&r"(bits)
        : [high] "r"(static_cast<uint32_t>(in.buffer >> 32)), "c"(n)
        : "cc");
    return bits;
#else
    return static_cast<uint32_t>((in.buffer >> 32 << n) >> 32);
#endif
}

// Up to kRoundSymbols literals or one match per round: 4 literals take 44
// bits and a match 43, with 11 for the next code's lookup.
constexpr uint32_t kRoundSymbols = ByteBits::kRefilled / kLookupBits - 1;
static_assert(kRoundSymbols == 4, "a round takes 4 literals");
static_assert(ByteBits::kRefilled >= kMaxSymbolBits + kLookupBits, "a match and the next lookup fit a refill");

// Rounds for as long as the state stays steady: each takes as many symbols
// as the grant and the limit leave it, up to kRoundSymbols. Entered, as the
// portable run is, with a symbol granted and below the limit. The next main
// code's entry is looked up before the symbol ahead of it is finished, and
// carried into the next round.
[[gnu::always_inline]] inline void RunSymbols(const Lz77Decoder& lz, FastState& state) {
    FastState run = state;
    const uint32_t* const mainEntries = lz.mainEntries;
    const uint32_t* const lengthEntries = lz.lengthEntries;
    ByteBits& in = run.in;
    in.Refill();
    uint32_t entry = mainEntries[in.Peek()];
    do {
        const uint32_t room = static_cast<uint32_t>(run.end - run.out);
        const uint32_t grant = run.left < room ? run.left : room;
        const uint32_t symbols = grant < kRoundSymbols ? grant : kRoundSymbols;
        in.Refill();
        if (entry < kLiteralEntryEnd) {
            // Counted by the output pointer: one register less than a count.
            uint8_t* const stop = run.out + symbols;
            do {
                Consume(in, EntryTaken(entry));
                *run.out++ = static_cast<uint8_t>(EntrySymbol(entry));
                entry = mainEntries[in.Peek()];
            } while (run.out != stop && entry < kLiteralEntryEnd);
            run.left -= symbols - static_cast<uint32_t>(stop - run.out);
            continue;
        }
        // The code, then its extra bits: the top ones of the buffer, none
        // when the count is 0.
        Consume(in, EntryWidth(entry));
        const uint32_t extraBits = EntryExtra(entry);
        const uint32_t extra = TopBits(in, extraBits);
        Consume(in, extraBits);
        --run.left;
        const uint32_t symbol = EntrySymbol(entry);
        uint32_t distance;
        if (symbol < kFirstNewDistance) {
            distance = run.Repeat(static_cast<int>(symbol) - kLengthSymbolBase);
        } else {
            distance = kDistanceStarts.start[symbol - kFirstNewDistance] + extra;
            run.Enter(distance);
        }
        const uint32_t lengthEntry = lengthEntries[in.Peek()];
        Consume(in, EntryTaken(lengthEntry));
        run.Copy(distance + 1, EntrySymbol(lengthEntry) + EntryBase(entry));
        entry = mainEntries[in.Peek()];
    } while (run.Steady());
    state = run;
}

} // namespace

void DecodeRunI686(const Lz77Decoder& lz, FastState& state) { RunSymbols(lz, state); }

#if defined(__i386__) || defined(__x86_64__)
// With SSE2, the 8-byte pieces of a copy take one register each.
[[gnu::target("sse2")]] void DecodeRunI686Sse2(const Lz77Decoder& lz, FastState& state) { RunSymbols(lz, state); }
#endif
