// The table writer and the code assignment against the decoder's own
// ReadCodeTable and lookup, and the width limit of the code builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <random>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/code_table_writer.h"
#include "acewrite/huffman.h"
#include "acewrite/prefix_code.h"
#include "decode/bit_reader.h"
#include "decode/code_table.h"
#include "support/decode_fixture.h"

namespace {

using acewrite::BitWriter;
using EncoderCodeTable = DecodeFixture;

// Turns the reader's place into a plain bit count that can be compared with BitWriter's BitCount:
// word 2 at bit 5 gives 69.
uint32_t BitsRead(const BitReader& reader) {
    return static_cast<uint32_t>(reader.wordIndex) * 32 + static_cast<uint32_t>(reader.bitOffset);
}

// What ReadTable hands back. The vectors are its own, so they stay valid when the decoder reads
// the next table.
struct Decoded {
    bool ok;
    std::vector<uint8_t> widths;
    std::vector<uint16_t> lookup;
};

// Puts the stream's first kStartBytes bytes into the decoder's bit reader
// (its call state must be prepared) and reads one table.
Decoded ReadTable(Decoder& decoder, const std::vector<uint8_t>& stream, int maxSymbol) {
    const uint32_t size = static_cast<uint32_t>(stream.size());
    // The source lasts only for this call, yet AssignedCodesDecode goes on reading the message
    // afterwards, so those bits must already be in the bit buffer by then.
    MemorySource memory{stream.data(), size < kStartBytes ? size : kStartBytes};
    StartBits(decoder.bits, decoder.call->bitBuffer, FromMemory(memory));
    Decoded d{false, std::vector<uint8_t>(kMainSymbols), std::vector<uint16_t>(1 << kLookupBits)};
    d.ok = ReadCodeTable(decoder.bits, decoder.sort, kLookupBits, d.lookup.data(), d.widths.data(), maxSymbol);
    return d;
}

// Gets its widths from random frequencies through LimitedCodeWidths, so they form a code no wider
// than kLookupBits. Symbols are drawn with replacement: used is an upper bound, may exceed
// symbols, and even 2 draws can leave a lone symbol.
std::vector<uint8_t> RandomWidths(std::mt19937& rng, int symbols, int used, uint32_t spread) {
    std::vector<uint32_t> freqs(symbols, 0);
    // The right side is evaluated first, so the frequency is drawn before the index. Swapping the
    // draws would change every table the seed yields.
    for (int k = 0; k < used; ++k) freqs[rng() % symbols] = 1 + rng() % spread;
    std::vector<uint8_t> widths(symbols);
    acewrite::LimitedCodeWidths(freqs.data(), symbols, kLookupBits, widths.data());
    return widths;
}

// Kraft sum scaled by 2^16.
uint32_t KraftSum(const std::vector<uint8_t>& widths) {
    uint32_t sum = 0;
    for (uint8_t w : widths) {
        // A width of 0 means no code and must add nothing. Widths may not exceed 16 here, or the
        // shift count turns negative. 256 symbols of width 8 add 256 each and reach exactly 2^16.
        if (w != 0) sum += 1u << (16 - w);
    }
    return sum;
}

uint64_t Cost(const std::vector<uint32_t>& freqs, const std::vector<uint8_t>& widths) {
    uint64_t cost = 0;
    // Widened before multiplying: a frequency of 1000000000 at width 5 no longer fits 32 bits.
    for (size_t s = 0; s < freqs.size(); ++s) cost += uint64_t{freqs[s]} * widths[s];
    return cost;
}

// The cost of an unlimited Huffman code: the sum of all merged weights.
uint64_t HuffmanCost(const std::vector<uint32_t>& freqs) {
    // std::greater puts the smallest weight on top. Each merge pushes the symbols below it one bit
    // deeper, so its weight is the bits it adds. For 1, 2, 4, 8, 16, 32 the merges are 3, 7, 15,
    // 31 and 63, in all 119. Fewer than two used symbols cost 0.
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> heap;
    for (uint32_t f : freqs) {
        if (f != 0) heap.push(f);
    }
    uint64_t cost = 0;
    while (heap.size() > 1) {
        uint64_t a = heap.top();
        heap.pop();
        uint64_t b = heap.top();
        heap.pop();
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

TEST(EncoderCodeWidths, CompleteOptimalAndWithinTheLimit) {
    std::mt19937 rng(7);
    std::vector<std::vector<uint32_t>> cases = {{1, 1}, {5, 0, 0, 3}, {1, 2, 4, 8, 16, 32}};
    // Fibonacci frequencies want widths up to the symbol count: the limit binds.
    std::vector<uint32_t> fib = {1, 1};
    while (fib.size() < 40) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    cases.push_back(fib);
    std::vector<uint32_t> skewed(283, 1);
    // One symbol outweighs the other 282 together, so it wants a single bit while the rest share
    // the other half of the code space at 9 or 10 bits.
    skewed[65] = 1000000000;
    cases.push_back(skewed);
    for (int k = 0; k < 20; ++k) {
        std::vector<uint32_t> freqs(283);
        // About a third of the symbols are absent. The product of two draws favours small values,
        // with a top of 998002.
        for (uint32_t& f : freqs) f = rng() % 3 == 0 ? 0 : 1 + (rng() % 1000) * (rng() % 1000);
        cases.push_back(freqs);
    }
    for (const auto& freqs : cases) {
        for (int limit : {7, 11, 15}) {
            // No code exists when the used symbols outnumber the 2^limit codes: 283 symbols cannot
            // fit in 7 bits, which gives only 128.
            if ((1u << limit) < static_cast<uint32_t>(std::count_if(freqs.begin(), freqs.end(), [](uint32_t f) { return f != 0; }))) continue;
            std::vector<uint8_t> widths(freqs.size());
            acewrite::LimitedCodeWidths(freqs.data(), static_cast<int>(freqs.size()), limit, widths.data());
            // A sum of exactly 2^16 leaves no bit pattern unused and none claimed twice. It needs
            // at least two used symbols.
            EXPECT_EQ(KraftSum(widths), 1u << 16) << "limit " << limit;
            EXPECT_LE(*std::max_element(widths.begin(), widths.end()), limit);
            for (size_t s = 0; s < freqs.size(); ++s) EXPECT_EQ(freqs[s] == 0, widths[s] == 0);
            const uint64_t unlimited = HuffmanCost(freqs);
            EXPECT_GE(Cost(freqs, widths), unlimited);
            // Only the cases of up to six symbols qualify. They need at most 5 bits, so the limit
            // cannot bind and the cost must equal the optimum. The 40 Fibonacci frequencies would
            // want 39 bits.
            if (limit == 15 && freqs.size() < 40) {
                EXPECT_EQ(Cost(freqs, widths), unlimited);
            }
        }
    }
}

TEST(EncoderCodeWidths, LoneAndAbsentSymbols) {
    std::vector<uint32_t> freqs(10, 0);
    // Filled with 9 so that the check fails if absent symbols are left untouched instead of being
    // set to 0.
    std::vector<uint8_t> widths(10, 9);
    acewrite::LimitedCodeWidths(freqs.data(), 10, 11, widths.data());
    EXPECT_EQ(std::vector<uint8_t>(10, 0), widths);
    freqs[4] = 17;
    acewrite::LimitedCodeWidths(freqs.data(), 10, 11, widths.data());
    EXPECT_EQ(1, widths[4]);
    // One code of width 1 takes half the code space, so a lone symbol is the exception to the full
    // sum of 2^16.
    EXPECT_EQ(1u << 15, KraftSum(widths));
}

// Every table comes back from ReadCodeTable as written, taking exactly the
// bits the writer wrote.
TEST_F(EncoderCodeTable, RoundTripsThroughReadCodeTable) {
    std::mt19937 rng(11);
    struct Case {
        int maxSymbol;
        std::vector<uint8_t> widths;
        acewrite::TableLayout layout;
        // The result expected from ReadCodeTable. Widths and bit position are compared even when
        // it is false.
        bool builds;
    };
    std::vector<Case> cases;
    cases.push_back({282, std::vector<uint8_t>(283, 0), {}, true});
    std::vector<uint8_t> lone(283, 0);
    lone[200] = 1;
    cases.push_back({282, lone, {}, true});
    std::vector<uint8_t> flat(256, 8);
    cases.push_back({255, flat, {}, true});
    // The same flat widths under another layout: the bits written may differ, the widths read back
    // may not.
    cases.push_back({255, flat, {.n = 511}, true});
    cases.push_back({255, flat, {.lower = 0, .upper = 15}, true});
    std::vector<uint8_t> sparse(283, 0);
    // Widths 2, 2 and 1 make a complete code, placed on the first, a middle and the last symbol
    // with long runs of zeros between.
    sparse[0] = 2;
    sparse[100] = 2;
    sparse[282] = 1;
    cases.push_back({282, sparse, {}, true});
    std::vector<uint8_t> wide = flat;
    wide[3] = 12;
    wide[200] = 21; // lower 7 + 14, the widest beside widths of 8
    cases.push_back({255, wide, {}, false});
    for (int k = 0; k < 40; ++k) {
        const int maxSymbol = k % 2 ? 282 : 255;
        cases.push_back({maxSymbol, RandomWidths(rng, maxSymbol + 1, 1 + static_cast<int>(rng() % 300), 1 + rng() % 5000), {}, true});
    }
    for (const Case& c : cases) {
        BitWriter out;
        acewrite::WriteCodeTable(out, c.widths.data(), c.maxSymbol, c.layout);
        const uint64_t bits = out.BitCount();
        const Decoded d = ReadTable(decoder, out.Finish(), c.maxSymbol);
        EXPECT_EQ(c.builds, d.ok);
        EXPECT_EQ(bits, BitsRead(reader));
        const int used = static_cast<int>(std::count_if(c.widths.begin(), c.widths.end(), [](uint8_t w) { return w != 0; }));
        for (int s = 0; s <= c.maxSymbol; ++s) {
            // For an empty table or a lone symbol only the result and the bit count are compared.
            if (used >= 2) {
                EXPECT_EQ(c.widths[s], d.widths[s]) << "symbol " << s;
            }
        }
    }
}

// Symbols written with the codes AssignCodes derives decode to themselves
// through the lookup ReadCodeTable builds, whatever order of ties the
// decoder's sort leaves; a lone symbol takes one bit.
TEST_F(EncoderCodeTable, AssignedCodesDecode) {
    std::mt19937 rng(5);
    std::vector<std::vector<uint8_t>> tables;
    std::vector<uint8_t> lone(283, 0);
    lone[77] = 1;
    tables.push_back(lone);
    std::vector<uint8_t> pair(283, 0);
    pair[3] = 1;
    pair[281] = 1;
    tables.push_back(pair);
    tables.push_back(std::vector<uint8_t>{3, 2, 3, 2, 3, 3});
    // CodesOfTable and WriteCodeTable are given 282 as the last symbol, so the six widths are
    // padded with zeros to 283.
    tables.back().resize(283);
    for (int k = 0; k < 30; ++k) tables.push_back(RandomWidths(rng, 283, 2 + static_cast<int>(rng() % 400), 1 + rng() % 100000));
    for (const auto& widths : tables) {
        acewrite::PrefixCode code;
        ASSERT_TRUE(acewrite::CodesOfTable(widths.data(), 282, code));
        std::vector<int> used;
        for (int s = 0; s < 283; ++s) {
            // The message draws only on symbols with a width, as PutSymbol has no code for the
            // others.
            if (widths[s] != 0) used.push_back(s);
        }
        std::vector<int> message;
        for (int k = 0; k < 1500; ++k) message.push_back(used[rng() % used.size()]);
        BitWriter out;
        acewrite::WriteCodeTable(out, widths.data(), 282);
        for (int s : message) acewrite::PutSymbol(out, code, s);
        const uint64_t bits = out.BitCount();
        Decoded d = ReadTable(decoder, out.Finish(), 282);
        ASSERT_TRUE(d.ok);
        for (size_t k = 0; k < message.size(); ++k) {
            // Peeking takes nothing from the stream. The index usually holds bits of the next
            // symbol too, so every entry that starts with a short code must name its symbol.
            const int s = d.lookup[PeekBits(reader, kLookupBits)];
            // Stops at the first mismatch, since a wrong width would put every later symbol out of
            // step.
            ASSERT_EQ(message[k], s) << "symbol " << k;
            SkipBits(reader, d.widths[s]);
        }
        EXPECT_EQ(bits, BitsRead(reader));
    }
}

TEST(EncoderCodes, LoneSymbolWiderThanOneHasNoCode) {
    std::vector<uint8_t> widths(283, 0);
    widths[9] = 4;
    acewrite::PrefixCode code;
    ASSERT_TRUE(acewrite::AssignCodes(widths.data(), 282, kLookupBits, code));
    // AssignCodes accepts the table but leaves the symbol at width 0, and PutSymbol then throws
    // instead of writing nothing.
    EXPECT_EQ(0, code.widths[9]);
    BitWriter out;
    EXPECT_THROW(acewrite::PutSymbol(out, code, 9), std::logic_error);
}

} // namespace
