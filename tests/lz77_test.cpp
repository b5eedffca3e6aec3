// The LZ77 block decoder on hand-built streams: the distance history,
// length bases, overlapping copies and copies across the ring's end, block
// boundaries against the production limit, and damaged block headers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acewrite/code_table_writer.h"
#include "decode/lz77.h"
#include "support/decode_fixture.h"
#include "support/lz77_stream.h"

namespace {

class Lz77Test : public DecodeFixture {
protected:
    void SetUp() override {
        DecodeFixture::SetUp();
        Dictionary& ring = call.dictionary;
        std::memset(ring.data, 0, ring.size);
        ring.position = 0;
        ring.written = ring.size;
        decoder.history = DistanceHistory{};
        decoder.lz.blockSymbolsLeft = 0;
    }

    // Decodes with the given limit, as one read of the entry stream does:
    // decoding goes on (into whatever follows the stream) until the limit.
    int Decode(int limit) {
        decoder.lz.produced = 0;
        decoder.lz.limit = static_cast<int16_t>(limit);
        DecodeSymbols(decoder);
        return decoder.lz.produced;
    }

    std::string RingText(uint32_t from, uint32_t count) {
        std::string text;
        for (uint32_t i = 0; i < count; ++i)
            text += static_cast<char>(call.dictionary.data[(from + i) & call.dictionary.mask]);
        return text;
    }

    std::array<uint32_t, 4> Ages() {
        std::array<uint32_t, 4> ages;
        for (int a = 0; a < 4; ++a) ages[static_cast<size_t>(a)] = decoder.history.distances[(decoder.history.index - a) & 3];
        return ages;
    }

    Lz77Stream stream;
};

TEST_F(Lz77Test, RepeatsAtTheStartUseDistanceZero) {
    stream.StartBlock(3);
    stream.Literal('q');
    stream.Repeat(0, 1); // 3 bytes back 1
    stream.Repeat(3, 0); // 3 bytes back 1 (age 3 is 0 as well)
    LoadBits(stream.Finish());
    EXPECT_EQ(7, Decode(7));
    EXPECT_EQ("qqqqqqq", RingText(0, 7));
}

TEST_F(Lz77Test, SmallNewDistancesCopyOneAndTwoBack) {
    stream.StartBlock(5);
    stream.Literals({'a', 'b'});
    stream.NewDistance(0, 0); // 2 bytes back 1
    stream.NewDistance(1, 1); // 3 bytes back 2
    stream.Main(256);         // repeat age 0, i.e. d = 1: 2 bytes back 2
    stream.Length(0);
    LoadBits(stream.Finish());
    EXPECT_EQ(9, Decode(9));
    EXPECT_EQ("abbbbbbbb", RingText(0, 9));
    EXPECT_EQ((std::array<uint32_t, 4>{1, 0, 0, 0}), Ages());
}

struct HistoryCase {
    int repeatAge;
    uint32_t copiedDistance;
    std::array<uint32_t, 4> agesAfter;
};

class Lz77History : public Lz77Test, public ::testing::WithParamInterface<HistoryCase> {};

// After new distances A, B, C, D the ages are D C B A; a repeat moves its
// distance to the front and ages the younger ones.
TEST_P(Lz77History, RepeatMovesItsDistanceToTheFront) {
    const uint32_t A = 10, B = 20, C = 30, D = 40;
    stream.StartBlock(100 + 5);
    std::vector<uint8_t> text(100);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i);
    stream.Literals(text);
    for (uint32_t d : {A, B, C, D}) stream.NewDistance(d, 0);
    stream.Repeat(GetParam().repeatAge, 0);
    LoadBits(stream.Finish());

    // The repeat's length base is 2 for ages 0 and 1, 3 for ages 2 and 3.
    const int repeatLength = GetParam().repeatAge <= 1 ? 2 : 3;
    ASSERT_EQ(100 + 4 * 2 + repeatLength, Decode(100 + 4 * 2 + repeatLength));
    EXPECT_EQ(GetParam().agesAfter, Ages());
    std::vector<uint8_t> expected = text;
    for (uint32_t d : {A, B, C, D})
        for (int k = 0; k < 2; ++k) expected.push_back(expected[expected.size() - d - 1]);
    for (int k = 0; k < repeatLength; ++k)
        expected.push_back(expected[expected.size() - GetParam().copiedDistance - 1]);
    EXPECT_EQ(0, std::memcmp(expected.data(), call.dictionary.data, expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Lz77History,
                         ::testing::Values(HistoryCase{0, 40, {40, 30, 20, 10}}, HistoryCase{1, 30, {30, 40, 20, 10}},
                                           HistoryCase{2, 20, {20, 40, 30, 10}},
                                           HistoryCase{3, 10, {10, 40, 30, 20}}));

struct BaseCase {
    uint32_t d;
    uint32_t base;
};

class Lz77LengthBase : public Lz77Test, public ::testing::WithParamInterface<BaseCase> {};

// A new distance's length base changes above 255 and above 8191; a repeat
// of age 0 or 1 has base 2, of age 2 or 3 base 3, whatever the distance.
TEST_P(Lz77LengthBase, NewDistanceBaseDependsOnTheDistance) {
    Dictionary& ring = call.dictionary;
    for (uint32_t i = 0; i < ring.size; ++i) ring.data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const uint32_t start = 20000;
    ring.position = start;
    stream.StartBlock(3);
    stream.NewDistance(GetParam().d, 5);
    stream.Repeat(0, 5);
    stream.Repeat(2, 5); // age 2 is still 0 here: copies the byte before
    LoadBits(stream.Finish());

    const uint32_t length = 5 + GetParam().base;
    ASSERT_EQ(static_cast<int>(length + 7 + 8), Decode(static_cast<int>(length + 7 + 8)));
    std::vector<uint8_t> expected(ring.data, ring.data + start);
    for (uint32_t k = 0; k < length + 7; ++k) expected.push_back(expected[expected.size() - GetParam().d - 1]);
    for (uint32_t k = 0; k < 8; ++k) expected.push_back(expected.back());
    EXPECT_EQ(0, std::memcmp(expected.data(), ring.data, expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Lz77LengthBase,
                         ::testing::Values(BaseCase{2, 2}, BaseCase{255, 2}, BaseCase{256, 3}, BaseCase{8191, 3},
                                           BaseCase{8192, 4}, BaseCase{12345, 4}));

TEST_F(Lz77Test, OverlappingMatchRepeatsThePattern) {
    stream.StartBlock(4);
    stream.Literals({'x', 'y', 'z'});
    stream.NewDistance(2, 8); // back 3, length 10
    LoadBits(stream.Finish());
    EXPECT_EQ(13, Decode(13));
    EXPECT_EQ("xyzxyzxyzxyzx", RingText(0, 13));
}

TEST_F(Lz77Test, LongestDistanceCopiesFromFourMiBBack) {
    Dictionary& ring = call.dictionary;
    ASSERT_EQ(22, ring.bits);
    for (uint32_t i = 0; i < ring.size; ++i) ring.data[i] = static_cast<uint8_t>(i ^ (i >> 9));
    std::vector<uint8_t> before(ring.data, ring.data + ring.size);
    const uint32_t start = 1000;
    ring.position = start;
    stream.StartBlock(1);
    stream.NewDistance((1u << 22) - 1, 255); // symbol 282, 21 extra bits all 1
    LoadBits(stream.Finish());
    ASSERT_EQ(259, Decode(10));
    // A copy from exactly the ring's size back reads each byte just before
    // overwriting it: the ring is unchanged.
    EXPECT_EQ(0, std::memcmp(before.data(), ring.data, ring.size));
    EXPECT_EQ(start + 259, ring.position);
}

TEST_F(Lz77Test, MatchAcrossTheRingsEndWrapsBothEnds) {
    Dictionary& ring = call.dictionary;
    ring.position = ring.size - 4;
    stream.StartBlock(5);
    stream.Literals({'a', 'b', 'c'});
    stream.NewDistance(2, 10); // back 3, 12 bytes: source and target wrap
    stream.Literal('!');
    LoadBits(stream.Finish());
    EXPECT_EQ(16, Decode(16));
    EXPECT_EQ("abcabcabcabcabc!", RingText(ring.size - 4, 16));
    EXPECT_EQ(12u, ring.position);
}

// Block boundaries against the caller's limit: decoding stops between
// symbols, the block carries over to the next call, and a new block
// header is read only when its count is used up.
TEST_F(Lz77Test, BlocksCarryOverBetweenCalls) {
    std::vector<uint8_t> narrow(283, 0); // a second block with other codes
    for (int s = 'a'; s <= 'z'; ++s) narrow[static_cast<size_t>(s)] = 5;
    std::vector<uint8_t> lengths(256, 0);
    lengths[0] = 1;
    stream.StartBlock(3);
    stream.Literals({'1', '2', '3'});
    stream.StartBlock(4, narrow, lengths);
    stream.Literals({'w', 'x', 'y', 'z'});
    LoadBits(stream.Finish());

    EXPECT_EQ(3, Decode(3)); // ends exactly with the block
    EXPECT_EQ(0, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ(2, Decode(2)); // a new header, then two symbols
    EXPECT_EQ(2, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ(2, Decode(2));
    EXPECT_EQ(0, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ("123wxyz", RingText(0, 7));
}

// Decoding stops at the first symbol boundary at or after the limit.
TEST_F(Lz77Test, LimitEndsAfterTheMatchThatReachesIt) {
    stream.StartBlock(3);
    stream.Literal('a');
    stream.NewDistance(0, 255); // 257 bytes
    stream.Literal('b');
    LoadBits(stream.Finish());
    EXPECT_EQ(258, Decode(2));
    EXPECT_EQ(1, Decode(1));
    EXPECT_EQ('b', call.dictionary.data[258]);
}

// A block declaring 0 symbols decodes 65536 with its codes (the count is
// tested before a symbol and decremented after it in 16 bits). The first
// block's code fills only the entries of 'A' (its top 2 bits 00); all other
// entries decode symbol 0 with width 0, so its 65536 zero bytes take no bits
// and the next block header (n = 282, binary 1...) follows right away.
TEST_F(Lz77Test, BlockCountZeroMeans65536Symbols) {
    std::vector<uint8_t> lone(283, 0);
    lone['A'] = 2;
    std::vector<uint8_t> second(283, 0);
    second['$'] = 1;
    second[282] = 1;
    stream.StartBlock(0, lone);
    stream.StartBlock(1, second);
    stream.Literal('$');
    LoadBits(stream.Finish());
    Dictionary& ring = call.dictionary;
    std::memset(ring.data, 0xEE, ring.size);

    EXPECT_EQ(32767, Decode(32767));
    EXPECT_EQ(32767, Decode(32767));
    EXPECT_EQ(2, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ(3, Decode(3));
    EXPECT_EQ(0, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ(65537u, ring.position);
    for (uint32_t i = 0; i < 65536; ++i) ASSERT_EQ(0, ring.data[i]) << i;
    EXPECT_EQ('$', ring.data[65536]);
}

TEST_F(Lz77Test, TableThatCannotBeBuiltEndsTheCall) {
    std::vector<uint8_t> bad(283, 0);
    bad[0] = 1;
    bad[1] = 2;
    bad[2] = 12; // reached after 1024 + 512 entries
    acewrite::WriteCodeTable(stream.bits, bad.data(), 282);
    stream.bits.Put(0xFFFFFFFFu, 32);
    LoadBits(stream.Finish());
    call.dictionary.position = 77;
    EXPECT_EQ(500, Decode(500));
    EXPECT_EQ(0, decoder.lz.blockSymbolsLeft);
    EXPECT_EQ(77u, call.dictionary.position);
}

// Random literals, new distances and repeats against a plain model of
// the output.
TEST_F(Lz77Test, RandomSymbolsDecodeAsTheModelSays) {
    std::mt19937 random(99);
    std::vector<uint8_t> expected;
    std::array<uint32_t, 4> ages{};
    int symbols = 0;
    Lz77Stream body;
    const int blockSize = 300;
    while (expected.size() < 3000) {
        if (symbols % blockSize == 0) body.StartBlock(blockSize);
        ++symbols;
        uint32_t choice = random() % 4;
        if (expected.size() < 2 || choice == 0) {
            uint8_t byte = static_cast<uint8_t>(random());
            body.Literal(byte);
            expected.push_back(byte);
            continue;
        }
        uint32_t d;
        uint32_t length;
        int lengthSymbol = static_cast<int>(random() % 256);
        if (choice == 1) {
            int age = static_cast<int>(random() % 4);
            d = ages[static_cast<size_t>(age)];
            for (int a = age; a > 0; --a) ages[static_cast<size_t>(a)] = ages[static_cast<size_t>(a - 1)];
            ages[0] = d;
            body.Repeat(age, lengthSymbol);
            length = static_cast<uint32_t>(lengthSymbol) + (age <= 1 ? 2 : 3);
        } else {
            d = static_cast<uint32_t>(random() % expected.size());
            for (int a = 3; a > 0; --a) ages[static_cast<size_t>(a)] = ages[static_cast<size_t>(a - 1)];
            ages[0] = d;
            body.NewDistance(d, lengthSymbol);
            length = static_cast<uint32_t>(lengthSymbol) + LengthBase(d);
        }
        // Distances never reach before the start of the output here.
        if (d >= expected.size()) d = 0;
        for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - d - 1]);
    }
    // Pad the last block with literals.
    while (symbols % blockSize != 0) {
        body.Literal('.');
        expected.push_back('.');
        ++symbols;
    }
    std::vector<uint8_t> bytes = body.Finish();
    ASSERT_LE(bytes.size(), kStartBytes);
    LoadBits(bytes);
    size_t done = 0;
    while (done < expected.size()) {
        int produced = Decode(static_cast<int>(std::min<size_t>(1789, expected.size() - done)));
        ASSERT_GT(produced, 0);
        done += static_cast<size_t>(produced);
    }
    ASSERT_EQ(expected.size(), done);
    EXPECT_EQ(0, std::memcmp(expected.data(), call.dictionary.data, expected.size()));
}

} // namespace
