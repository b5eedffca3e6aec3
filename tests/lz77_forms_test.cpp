// The decoder's fast form against its plain form: the same packed data,
// valid or damaged, decoded call by call with the same limits, must leave
// every piece of state the same after every call.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "acewrite/method1.h"
#include "acewrite/writer.h"
#include "decode/entry_stream.h"
#include "support/decoder_calls.h"
#include "support/lz77_stream.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/test_call.h"

namespace {

using acewrite::Bytes;

// Random limits as an entry's reads set them (entry_stream.cpp), mostly those of 2048-byte reads.
std::vector<int> RandomLimits(uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int> limits(20000);
    for (int& limit : limits) limit = static_cast<int>(1 + random() % (random() % 4 ? 2000 : kMaxReadCount - kMatchReserve));
    return limits;
}

class Lz77Forms : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    void ExpectSameForms(const Bytes& packed, size_t total, uint32_t seed, const std::string& what) {
        ExpectSameForms(packed, total, RandomLimits(seed), what);
    }
    void ExpectSameForms(const Bytes& packed, size_t total, const std::vector<int>& limits, const std::string& what,
                         bool wholeRing = true) {
        std::vector<DecoderCall> plain = Decode(packed, true, limits, total, wholeRing);
        // Every compiled run of the fast form this CPU can take.
        for (FastRun run : kFastRuns) {
            if (!SelectFastRun(run)) continue;
            std::vector<DecoderCall> fast = Decode(packed, false, limits, total, wholeRing);
            const std::string form = what + " (" + FastRunName(run) + ")";
            ASSERT_EQ(plain.size(), fast.size()) << form;
            for (size_t i = 0; i < plain.size(); ++i) ASSERT_TRUE(plain[i] == fast[i]) << form << ": call " << i;
        }
    }
    // Each form in a call state of its own, freshly prepared.
    std::vector<DecoderCall> Decode(const Bytes& packed, bool plain, const std::vector<int>& limits, size_t total,
                                    bool wholeRing) {
        auto state = std::make_unique<TestCall>();
        EXPECT_TRUE(state->Prepare());
        std::vector<DecoderCall> calls = DecodeCalls(state->decoder, packed, plain, limits, total, wholeRing, false);
        state->Release();
        return calls;
    }

    RecordingHost host;
};

// Text with near and far repeats, so that matches of every kind occur,
// also across the ring's end (the data is larger than the ring).
Bytes SampleData(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        const uint32_t kind = random() % 8;
        if (kind == 0 || bytes.size() < 1000) {
            for (int i = 0; i < 20; ++i) bytes.push_back(static_cast<uint8_t>(random()));
        } else if (kind == 1) {
            bytes.insert(bytes.end(), 1 + random() % 300, static_cast<uint8_t>(random()));
        } else {
            const size_t back = 1 + random() % std::min<size_t>(bytes.size(), kind == 2 ? 8 : 4000000);
            const size_t length = 2 + random() % 400;
            for (size_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - back]);
        }
    }
    bytes.resize(count);
    return bytes;
}

TEST_F(Lz77Forms, EncoderOutput) {
    const Bytes data = SampleData(6000000, 1);
    ExpectSameForms(acewrite::CompressMethod1({}, data), data.size(), 3, "encoder");
}

TEST_F(Lz77Forms, DamagedEncoderOutput) {
    const Bytes data = SampleData(300000, 2);
    const Bytes packed = acewrite::CompressMethod1({}, data);
    std::mt19937 random(4);
    for (int round = 0; round < 12; ++round) {
        Bytes damaged = packed;
        for (int flips = 0; flips < 1 + round; ++flips) damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        if (round % 3 == 2) damaged.resize(damaged.size() / 2);
        ExpectSameForms(damaged, data.size() + 20000, static_cast<uint32_t>(round), "damaged " + std::to_string(round));
    }
}

TEST_F(Lz77Forms, RandomBytes) {
    for (uint32_t seed = 0; seed < 12; ++seed)
        ExpectSameForms(RandomBytes(500 + seed * 3000, seed), 200000, seed, "random " + std::to_string(seed));
}

// Blocks of literals, repeats and new distances of every class, and the
// bytes they decode to.
std::pair<Bytes, size_t> MatchesOfEveryDistance(const std::vector<uint8_t>& mainWidths) {
    Lz77Stream stream;
    std::mt19937 random(8);
    size_t total = 0;
    for (int block = 0; block < 20; ++block) {
        stream.StartBlock(2000, mainWidths);
        for (int i = 0; i < 2000; ++i) {
            if (i % 5 == 0) {
                stream.Literal(static_cast<uint8_t>(random()));
                total += 1;
                continue;
            }
            const int lengthSymbol = static_cast<int>(random() % 256);
            if (i % 5 == 1) {
                stream.Repeat(static_cast<int>(random() % 4), lengthSymbol);
                total += static_cast<size_t>(lengthSymbol) + 3;
            } else {
                const uint32_t d = i % 5 == 2 ? random() % 16 : random() % (1u << (1 + random() % 22));
                stream.NewDistance(d, lengthSymbol);
                total += static_cast<size_t>(lengthSymbol) + LengthBase(d);
            }
        }
    }
    return {stream.Finish(), total};
}

// Hand-built: long matches of every distance class at the ring's end, and
// overlapping copies of every small distance. With 9-bit main codes, and
// with 11-bit codes for the farthest distances, whose code and extra bits
// then take 32 bits together.
TEST_F(Lz77Forms, MatchesOfEveryDistance) {
    std::vector<uint8_t> widestFar = Lz77Stream::FlatMainWidths();
    for (int symbol = 276; symbol <= 282; ++symbol) widestFar[static_cast<size_t>(symbol)] = 11;
    for (const std::vector<uint8_t>& widths : {Lz77Stream::FlatMainWidths(), widestFar}) {
        const std::string what = widths == widestFar ? "hand-built, far distances of 11-bit codes" : "hand-built";
        const auto [packed, total] = MatchesOfEveryDistance(widths);
        ExpectSameForms(packed, total, 9, what);
    }
}

// A block that declares 0 symbols decodes 65536 with its codes, over many
// calls and refills, before the next header; blocks of one symbol need a
// header before every symbol.
TEST_F(Lz77Forms, BlockCountsZeroAndOne) {
    Lz77Stream stream;
    std::mt19937 random(10);
    stream.StartBlock(0);
    size_t total = 0;
    for (int i = 0; i < 65536; ++i) {
        if (i % 7 == 3) {
            const int age = static_cast<int>(random() % 4);
            const int lengthSymbol = static_cast<int>(random() % 8);
            stream.Repeat(age, lengthSymbol);
            total += static_cast<size_t>(lengthSymbol + (age <= 1 ? 2 : 3));
            continue;
        }
        stream.Literal(static_cast<uint8_t>(random()));
        total += 1;
    }
    for (int i = 0; i < 40; ++i) {
        stream.StartBlock(1);
        stream.Literal(static_cast<uint8_t>(i));
    }
    stream.StartBlock(2);
    stream.Literals({'e', 'f'});
    ExpectSameForms(stream.Finish(), total + 42, 11, "zero count");
}

// A call that ends exactly where the consumed bits reach word 1022, and a
// block header that starts there: the refill belongs to the call's last
// symbol. Literals of 8 and 9 bits place the boundary on a symbol's end.
TEST_F(Lz77Forms, RefillExactlyAtTheEndOfACallOrABlock) {
    std::vector<uint8_t> widths(283, 9);
    for (int s = 0; s < 128; ++s) widths[static_cast<size_t>(s)] = 8;
    for (uint64_t boundary : {uint64_t{1022} * 32, uint64_t{2044} * 32}) {
        Lz77Stream probe;
        probe.StartBlock(0, widths);
        Bytes literals;
        auto put = [&](uint8_t byte) {
            probe.Literal(byte);
            literals.push_back(byte);
        };
        while (boundary - probe.bits.BitCount() > 100) put('a');
        while ((boundary - probe.bits.BitCount()) % 8 != 0) put(0xC0); // 9 bits
        while (probe.bits.BitCount() < boundary) put('b');
        ASSERT_EQ(boundary, probe.bits.BitCount());
        const int n = static_cast<int>(literals.size());
        for (bool blockEnds : {false, true}) {
            // The count field has the same width whatever it says, so the
            // boundary stays where it is.
            Lz77Stream stream;
            stream.StartBlock(blockEnds ? static_cast<uint32_t>(n) : 0, widths);
            stream.Literals(literals);
            if (blockEnds) stream.StartBlock(3);
            stream.Literals({'x', 'y', 'z'});
            const Bytes packed = stream.Finish();
            const std::string what = "boundary " + std::to_string(boundary) + (blockEnds ? " block" : "");
            ExpectSameForms(packed, literals.size() + 3, std::vector<int>{n, 1, 1, 1}, what);
            ExpectSameForms(packed, literals.size() + 3, std::vector<int>{n + 3}, what + " in one call");
        }
    }
}

// Rounds of the widest symbols up to each of the first two refills, at
// every bit phase: a round takes its symbols only where all their bits end
// before the refill bit. One that ended past it would leave the reader on
// word 1022 or beyond, where the next 11-bit code skips to word 1023
// without the refill, and a call that ended with it would store word 1022.
// A lead of 1-bit literals (symbol 0) sets the phase, 88 phases for the 44
// bits of four literals and the 8 of a byte; then 11-bit literals (four a
// round: 44 bits), new distances of 21 extra bits with 11-bit main and
// length codes (43 bits, one a round, 5 to 11 bytes), or the two mixed.
// Each stream in long calls, and in a first call that ends with one of the
// symbols that end past a refill bit by less than a round (and a call of
// one byte after it).
TEST_F(Lz77Forms, WidestRoundsUpToTheRefill) {
    std::vector<uint8_t> mainWidths(kMainSymbols, 0);
    for (int symbol = 1; symbol < 256; ++symbol) mainWidths[static_cast<size_t>(symbol)] = 11;
    mainWidths[0] = 1;
    mainWidths[kMainSymbols - 1] = 11;
    const std::vector<uint8_t> lengthWidths(kLengthSymbols, 11);
    const uint64_t refillBits[] = {kRefillBit, 2 * uint64_t{kRefillBit}}; // a refill moves on by kRefillWord words
    enum class Body { Literals, Matches, Mixed };
    const struct {
        Body body;
        const char* name;
    } bodies[] = {{Body::Literals, "literals"}, {Body::Matches, "far matches"}, {Body::Mixed, "mixed"}};
    for (const auto& [body, name] : bodies) {
        for (int lead = 0; lead < 88; ++lead) {
            Lz77Stream stream;
            stream.StartBlock(0, mainWidths, lengthWidths);
            for (int i = 0; i < lead; ++i) stream.Literal(0);
            size_t total = static_cast<size_t>(lead);
            std::vector<int> endingPastARefill; // the bytes up to each symbol that ends just past one
            for (uint32_t i = 0; stream.bits.BitCount() < refillBits[1] + 200; ++i) {
                if (body == Body::Literals || (body == Body::Mixed && i % 5 != 4)) {
                    stream.Literal(static_cast<uint8_t>(1 + i % 255));
                    total += 1;
                } else {
                    const int lengthSymbol = static_cast<int>(1 + i % 7);
                    stream.NewDistance((1u << 21) + i * 977 % (1u << 21), lengthSymbol);
                    total += static_cast<size_t>(lengthSymbol) + 4;
                }
                for (uint64_t refill : refillBits)
                    if (stream.bits.BitCount() >= refill && stream.bits.BitCount() < refill + 44)
                        endingPastARefill.push_back(static_cast<int>(total));
            }
            const Bytes packed = stream.Finish();
            const std::string what = std::string(name) + ", lead " + std::to_string(lead);
            // The ring as prepared (no fill of 4 MiB each time: some 3000 decodes).
            ExpectSameForms(packed, total, std::vector<int>(4, 30000), what, false);
            for (int bytes : endingPastARefill)
                ExpectSameForms(packed, total, {bytes, 1}, what + ", a call of " + std::to_string(bytes), false);
        }
    }
}

// The rounds bound a block's count by the bytes they make (every symbol
// makes one at least), so a block that opens with long matches leaves most
// of its symbols to the steps that follow its rounds: in the i686 run,
// rounds of as many symbols as the grant leaves, four at most. Here blocks
// of a literal and three matches of 257 bytes, then a tail of 11-bit
// literals (a round of five would look up the next code past the buffer's
// bits), or of those and far matches whose code and extra bits take 32,
// in calls of every size.
TEST_F(Lz77Forms, BlockTailsAfterLongMatches) {
    std::vector<uint8_t> mainWidths(kMainSymbols, 0);
    for (int symbol = 1; symbol < 256; ++symbol) mainWidths[static_cast<size_t>(symbol)] = 11;
    mainWidths[0] = 1;
    mainWidths[256] = 11;                               // a repeat of age 0
    mainWidths[260] = 11;                               // distance 0
    mainWidths[kMainSymbols - 1] = 11;                  // the widest distances
    const std::vector<uint8_t> lengthWidths(kLengthSymbols, 11);
    for (const bool farMatches : {false, true}) {
        Lz77Stream stream;
        size_t total = 0;
        for (uint32_t block = 0; block < 40; ++block) {
            constexpr uint32_t kTail = 296;
            stream.StartBlock(4 + kTail, mainWidths, lengthWidths);
            stream.Literal(static_cast<uint8_t>(1 + block));
            stream.NewDistance(0, 255);
            stream.Repeat(0, 255);
            stream.Repeat(0, 255);
            total += 1 + 3 * 257;
            for (uint32_t i = 0; i < kTail; ++i) {
                if (farMatches && i % 9 == 8) {
                    stream.NewDistance((1u << 21) + (block * kTail + i) * 977 % (1u << 21), 1);
                    total += 5;
                } else {
                    stream.Literal(static_cast<uint8_t>(1 + (block + i) % 255));
                    total += 1;
                }
            }
        }
        const Bytes packed = stream.Finish();
        const std::string what = farMatches ? "literals and far matches" : "literals";
        ExpectSameForms(packed, total, std::vector<int>(4, 30000), what);
        ExpectSameForms(packed, total, 12, what + ", random calls");
    }
}

// Once the ring has wrapped, the bytes just ahead of the position are the
// oldest history. A copy that stores past its match's end must put them
// back: here a match of 4 bytes from 20 back, stored as two wide pieces (by
// the rounds, in a block that goes on, or as 16 in pieces of 8), then one
// from the ring's size less 8 back, which reads the bytes 8 to 41 past the
// first one's end.
TEST_F(Lz77Forms, OldestHistoryJustAheadOfACopy) {
    constexpr uint32_t kRing = uint32_t{1} << kMaxDictionaryBits;
    Lz77Stream stream;
    std::mt19937 random(13);
    size_t total = 1 + 257;
    uint32_t repeats = 0;
    // Far enough past the ring's end that the calls there take the fast form.
    while (total + 257 * (repeats + 1) < kRing + 40000) ++repeats;
    stream.StartBlock(2 + repeats + 40 + 2 + 40);
    stream.Literal('a');
    stream.NewDistance(0, 255); // 257 bytes from 1 back
    for (uint32_t i = 0; i < repeats; ++i) stream.Repeat(0, 255);
    total += 257 * repeats;
    for (int i = 0; i < 40; ++i) stream.Literal(static_cast<uint8_t>('b' + random() % 20));
    stream.NewDistance(19, 2);         // 4 bytes from 20 back, stored as 32 or 16
    stream.NewDistance(kRing - 9, 30); // 34 bytes from kRing - 8 back
    for (int i = 0; i < 40; ++i) stream.Literal('z'); // the block goes on: the rounds take the matches
    total += 40 + 4 + 34 + 40;
    ExpectSameForms(stream.Finish(), total, 14, "wrapped ring");
}

} // namespace
