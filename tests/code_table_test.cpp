// Building lookups from code widths: the exact placement (which the
// partition sort's order of ties decides), the single-symbol cases, and
// widths too large for the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "decode/code_table.h"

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

TEST_P(BuildLookup7, PlacesSymbolsShortestFirstInTheSortsOrder) {
    const LookupCase& c = GetParam();
    std::vector<uint8_t> widths = c.widths;
    std::vector<uint16_t> lookup(128, kUntouched);
    ASSERT_TRUE(BuildLookup(7, static_cast<int>(widths.size()) - 1, widths.data(), lookup.data()));
    std::vector<uint16_t> expected(128, kUntouched);
    for (const Span& run : c.runs)
        for (int i = run.first; i <= run.last; ++i) expected[static_cast<size_t>(i)] = run.symbol;
    EXPECT_EQ(expected, lookup);
    EXPECT_EQ(c.widthsAfter, widths);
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
    EXPECT_EQ(GetParam().succeeds, BuildLookup(11, static_cast<int>(widths.size()) - 1, widths.data(), lookup.data()));
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildLookupWide,
                         ::testing::Values(WideCase{{1, 2, 12}, false}, WideCase{{1, 1, 12}, true},
                                           WideCase{{11, 11, 1}, true}, WideCase{{29, 1}, false},
                                           WideCase{{12}, false}, WideCase{{0, 0, 29, 1, 1}, true}));

TEST(BuildLookup, AllZeroMainTableDecodesSymbol187WithOneBit) {
    std::vector<uint8_t> widths(kMainSymbols, 0);
    std::vector<uint16_t> lookup(2048, kUntouched);
    ASSERT_TRUE(BuildLookup(11, kMainSymbols - 1, widths.data(), lookup.data()));
    EXPECT_EQ(std::vector<uint16_t>(2048, 187), lookup);
    for (int s = 0; s < kMainSymbols; ++s) EXPECT_EQ(s == 187 ? 1 : 0, widths[static_cast<size_t>(s)]) << s;
}

// The sort's result is in descending order and a permutation of its
// input, whatever the widths; the tie order is pinned by the cases above.
TEST(SortByWidth, SortsDescendingAndKeepsEverySymbol) {
    std::mt19937 random(17);
    for (int round = 0; round < 2000; ++round) {
        int count = static_cast<int>(random() % kMainSymbols);
        int maxWidth = static_cast<int>(random() % 30);
        std::vector<uint8_t> widths(static_cast<size_t>(count) + 1);
        for (uint8_t& w : widths) w = static_cast<uint8_t>(maxWidth ? random() % (maxWidth + 1) : 0);
        std::copy(widths.begin(), widths.end(), g_sort.sortWidths);
        for (int k = 0; k <= count; ++k) g_sort.sortSymbols[k] = static_cast<uint16_t>(k);
        if (count > 0) SortByWidth(0, count);
        std::vector<bool> seen(widths.size());
        for (int k = 0; k <= count; ++k) {
            if (k > 0) {
                ASSERT_GE(g_sort.sortWidths[k - 1], g_sort.sortWidths[k]) << "round " << round;
            }
            uint16_t symbol = g_sort.sortSymbols[k];
            ASSERT_LE(symbol, count);
            ASSERT_FALSE(seen[symbol]);
            seen[symbol] = true;
            ASSERT_EQ(widths[symbol], g_sort.sortWidths[k]);
        }
    }
}

} // namespace
