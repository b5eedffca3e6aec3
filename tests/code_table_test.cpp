// Building lookups from code widths: the exact placement (which the
// partition sort's order of ties decides), the single-symbol cases, and
// widths too large for the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "acewrite/code_table_writer.h"
#include "acewrite/huffman.h"
#include "decode/code_table.h"
#include "support/decode_fixture.h"

namespace {

constexpr uint16_t kUntouched = 0xEEEE;

struct Span {
    uint16_t symbol;
    int first;
    int last;
};

struct LookupCase {
    const char* name;
    std::vector<uint8_t> widths;
    std::vector<Span> runs;            // entries not covered must keep their contents
    std::vector<uint8_t> widthsAfter; // the caller's widths after the build
};

class BuildLookup7 : public ::testing::TestWithParam<LookupCase> {};

// Both forms of the build (the fast one is compared with the plain one on
// random widths in code_table_forms_test).
TEST_P(BuildLookup7, PlacesSymbolsShortestFirstInTheSortsOrder) {
    const LookupCase& c = GetParam();
    std::vector<uint16_t> expected(128, kUntouched);
    for (const Span& run : c.runs)
        for (int i = run.first; i <= run.last; ++i) expected[static_cast<size_t>(i)] = run.symbol;
    for (bool plain : {true, false}) {
        std::vector<uint8_t> widths = c.widths;
        std::vector<uint16_t> lookup(128, kUntouched);
        SortScratch sort;
        const int count = static_cast<int>(widths.size()) - 1;
        ASSERT_TRUE(plain ? BuildLookupPlain(sort, 7, count, widths.data(), lookup.data())
                          : BuildLookup(sort, 7, count, widths.data(), lookup.data()));
        EXPECT_EQ(expected, lookup) << (plain ? "plain" : "fast");
        EXPECT_EQ(c.widthsAfter, widths) << (plain ? "plain" : "fast");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildLookup7,
    ::testing::Values(
        LookupCase{"Ascending", {1, 2, 3, 3}, {{0, 0, 63}, {1, 64, 95}, {2, 96, 111}, {3, 112, 127}}, {1, 2, 3, 3}},
        LookupCase{"Descending", {3, 3, 2, 1}, {{3, 0, 63}, {2, 64, 95}, {1, 96, 111}, {0, 112, 127}}, {3, 3, 2, 1}},
        LookupCase{"TiesInterleaved",
                   {3, 2, 3, 2, 3, 3},
                   {{3, 0, 31}, {1, 32, 63}, {0, 64, 79}, {2, 80, 95}, {4, 96, 111}, {5, 112, 127}},
                   {3, 2, 3, 2, 3, 3}},
        LookupCase{"TiesAtTheEnds",
                   {2, 3, 3, 2, 3, 3},
                   {{3, 0, 31}, {0, 32, 63}, {1, 64, 79}, {2, 80, 95}, {4, 96, 111}, {5, 112, 127}},
                   {2, 3, 3, 2, 3, 3}},
        LookupCase{"OverfullStopsWhenTheTableIsFull", {1, 1, 1, 1, 1}, {{4, 0, 63}, {1, 64, 127}}, {1, 1, 1, 1, 1}},
        LookupCase{"NoSymbolTakesTheSortsFirst", {0, 0, 0, 0, 0}, {{2, 0, 127}}, {0, 0, 1, 0, 0}},
        LookupCase{"OneSymbolKeepsItsSpan", {0, 5, 0}, {{1, 0, 3}}, {0, 1, 0}},
        LookupCase{"CountZero", {0}, {{0, 0, 127}}, {1}},
        LookupCase{"CountZeroWithAWidth", {2}, {{0, 0, 31}}, {1}}),
    [](const ::testing::TestParamInfo<LookupCase>& param) { return param.param.name; });

struct WideCase {
    std::vector<uint8_t> widths;
    bool succeeds;
};

class BuildLookupWide : public ::testing::TestWithParam<WideCase> {};

// A width above the index bits fails only when placement reaches it.
TEST_P(BuildLookupWide, FailsOnlyWhenATooWideSymbolIsReached) {
    std::vector<uint8_t> widths = GetParam().widths;
    std::vector<uint16_t> lookup(2048, kUntouched);
    SortScratch sort;
    EXPECT_EQ(GetParam().succeeds, BuildLookup(sort, 11, static_cast<int>(widths.size()) - 1, widths.data(), lookup.data()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildLookupWide,
                         ::testing::Values(WideCase{{1, 2, 12}, false}, WideCase{{1, 1, 12}, true},
                                           WideCase{{11, 11, 1}, true}, WideCase{{29, 1}, false},
                                           WideCase{{12}, false}, WideCase{{0, 0, 29, 1, 1}, true}));

TEST(BuildLookup, AllZeroMainTableDecodesSymbol187WithOneBit) {
    std::vector<uint8_t> widths(kMainSymbols, 0);
    std::vector<uint16_t> lookup(2048, kUntouched);
    SortScratch sort;
    ASSERT_TRUE(BuildLookup(sort, 11, kMainSymbols - 1, widths.data(), lookup.data()));
    EXPECT_EQ(std::vector<uint16_t>(2048, 187), lookup);
    for (int s = 0; s < kMainSymbols; ++s) EXPECT_EQ(s == 187 ? 1 : 0, widths[static_cast<size_t>(s)]) << s;
}

// The sort's result is in descending order and a permutation of its
// input, whatever the widths; the tie order is pinned by the cases above.
TEST(SortByWidth, SortsDescendingAndKeepsEverySymbol) {
    std::mt19937 random(17);
    SortScratch sort;
    for (int round = 0; round < 2000; ++round) {
        int count = static_cast<int>(random() % kMainSymbols);
        int maxWidth = static_cast<int>(random() % 30);
        std::vector<uint8_t> widths(static_cast<size_t>(count) + 1);
        for (uint8_t& w : widths) w = static_cast<uint8_t>(maxWidth ? random() % (maxWidth + 1) : 0);
        std::copy(widths.begin(), widths.end(), sort.sortWidths);
        for (int k = 0; k <= count; ++k) sort.sortSymbols[k] = static_cast<uint16_t>(k);
        if (count > 0) SortByWidth(sort, 0, count);
        std::vector<bool> seen(widths.size());
        for (int k = 0; k <= count; ++k) {
            if (k > 0) {
                ASSERT_GE(sort.sortWidths[k - 1], sort.sortWidths[k]) << "round " << round;
            }
            uint16_t symbol = sort.sortSymbols[k];
            ASSERT_LE(symbol, count);
            ASSERT_FALSE(seen[symbol]);
            seen[symbol] = true;
            ASSERT_EQ(widths[symbol], sort.sortWidths[k]);
        }
    }
}

// Transmitted tables read through the bit reader.
class TransmittedTable : public DecodeFixture {
protected:
    static constexpr uint32_t kSentinel = 0x5A5A;

    // Writes the table, a 15-bit sentinel after it, and reads it back with
    // ReadCodeTable; checks that exactly the table's bits were consumed.
    bool Read(const std::vector<uint8_t>& widths, const acewrite::TableLayout& layout = {}) {
        acewrite::BitWriter bits;
        acewrite::WriteCodeTable(bits, widths.data(), static_cast<int>(widths.size()) - 1, layout);
        bits.Put(kSentinel, 15);
        LoadBits(bits.Finish());
        std::fill(std::begin(table.lookup), std::end(table.lookup), kUntouched);
        std::fill(std::begin(table.widths), std::end(table.widths), uint8_t{0xEE});
        bool ok = ReadCodeTable(reader, decoder.sort, 11, table.lookup, table.widths, static_cast<int>(widths.size()) - 1);
        if (ok) {
            EXPECT_EQ(kSentinel, PeekBits(reader, 15)) << "the table's bits were not consumed exactly";
        }
        return ok;
    }

    CodeTable table;
};

TEST_F(TransmittedTable, AllZeroMainTableIsSymbol187) {
    ASSERT_TRUE(Read(std::vector<uint8_t>(kMainSymbols, 0), {.n = 282}));
    EXPECT_EQ(std::vector<uint16_t>(2048, 187), std::vector<uint16_t>(std::begin(table.lookup), std::end(table.lookup)));
    EXPECT_EQ(1, table.widths[187]);
    EXPECT_EQ(0, table.widths[186]);
}

TEST_F(TransmittedTable, NZeroWithWidthZeroIsSymbol0) {
    ASSERT_TRUE(Read(std::vector<uint8_t>(kMainSymbols, 0), {.n = 0}));
    EXPECT_EQ(std::vector<uint16_t>(2048, 0), std::vector<uint16_t>(std::begin(table.lookup), std::end(table.lookup)));
    EXPECT_EQ(1, table.widths[0]);
}

// n above the table's highest symbol: exactly that table's widths are read
// (the sentinel after them is found) and nothing is written beyond them.
TEST_F(TransmittedTable, NAboveMaxSymbolReadsOnlyTheTablesWidths) {
    for (int maxSymbol : {kMainSymbols - 1, kLengthSymbols - 1}) {
        std::vector<uint8_t> widths(static_cast<size_t>(maxSymbol) + 1);
        for (size_t s = 0; s < widths.size(); ++s) widths[s] = static_cast<uint8_t>(8 + s % 2);
        ASSERT_TRUE(Read(widths, {.n = 511})) << maxSymbol;
        for (int s = 0; s <= maxSymbol; ++s) ASSERT_EQ(widths[static_cast<size_t>(s)], table.widths[s]) << s;
        for (int s = maxSymbol + 1; s < kMainSymbols; ++s) ASSERT_EQ(0xEE, table.widths[s]) << s;
    }
}

// upper = 0: the width code is only symbol 0, the run symbol, with one bit.
TEST_F(TransmittedTable, UpperZeroSendsOnlyRunsOfZeros) {
    ASSERT_TRUE(Read(std::vector<uint8_t>(kLengthSymbols, 0), {.n = 255, .upper = 0}));
    EXPECT_EQ(1, decoder.sort.widthCodeWidths[0]);
    const uint16_t symbol = table.lookup[0];
    EXPECT_EQ(std::vector<uint16_t>(2048, symbol), std::vector<uint16_t>(std::begin(table.lookup), std::end(table.lookup)));
    for (int s = 0; s < kLengthSymbols; ++s) EXPECT_EQ(s == symbol ? 1 : 0, table.widths[s]);
}

TEST_F(TransmittedTable, Width12FailsOnlyWhenReached) {
    std::vector<uint8_t> widths(kMainSymbols, 0);
    widths[0] = 1;
    widths[1] = 1;
    widths[2] = 12;
    EXPECT_TRUE(Read(widths));
    widths[1] = 2;
    EXPECT_FALSE(Read(widths));
}

// Tables of random frequencies, limited to 11 bits, come back with their
// widths, and every symbol decodes from the code the writer assigned.
TEST_F(TransmittedTable, RandomTablesComeBackExactly) {
    std::mt19937 random(23);
    for (int round = 0; round < 300; ++round) {
        const int count = round % 2 ? kMainSymbols : kLengthSymbols;
        std::vector<uint32_t> freqs(static_cast<size_t>(count));
        const int used = 1 + static_cast<int>(random() % static_cast<uint32_t>(count));
        for (int k = 0; k < used; ++k) freqs[random() % static_cast<uint32_t>(count)] += 1 + random() % (round % 7 ? 50 : 100000);
        std::vector<uint8_t> widths(static_cast<size_t>(count));
        acewrite::LimitedCodeWidths(freqs.data(), count, 11, widths.data());
        ASSERT_TRUE(Read(widths)) << "round " << round;
        acewrite::PrefixCode code;
        ASSERT_TRUE(acewrite::CodesOfTable(widths.data(), count - 1, code));
        for (int s = 0; s < count; ++s) {
            ASSERT_EQ(widths[static_cast<size_t>(s)], table.widths[s]) << "round " << round << " symbol " << s;
            if (code.widths[s] == 0) continue;
            uint32_t index = uint32_t{code.codes[s]} << (11 - code.widths[s]);
            ASSERT_EQ(s, table.lookup[index]) << "round " << round << " symbol " << s;
        }
    }
}

} // namespace
