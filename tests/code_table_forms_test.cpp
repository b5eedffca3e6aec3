// The table build's fast form against its plain form: the same widths, or
// the same transmitted bits (valid, damaged, random), must give the same
// sort order, the same lookup and packed entries (those left as they were
// included), the same widths, the same bits consumed and the same result,
// with each of the stores for wide spans this CPU has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/code_table_writer.h"
#include "acewrite/huffman.h"
#include "acewrite/prefix_code.h"
#include "decode/code_table.h"

namespace {

constexpr uint32_t kTableSize = 1u << kLookupBits;

// Widths of count + 1 symbols in the shapes that decide the sort's work and
// the build's cases: any widths up to the largest a table sends, few
// distinct values, most of one width, mostly zeros, all of one width, any
// byte at all (wider than a table sends, as other callers may pass), and
// codes as an encoder makes them (full, so that no entry is left as it was).
std::vector<uint8_t> RandomWidths(std::mt19937& random, int count, int shape) {
    std::vector<uint8_t> widths(static_cast<size_t>(count) + 1);
    switch (shape) {
    case 0:
        for (uint8_t& w : widths) w = static_cast<uint8_t>(random() % 30);
        break;
    case 1: {
        const uint32_t top = 1 + random() % 12;
        for (uint8_t& w : widths) w = static_cast<uint8_t>(random() % (top + 1));
        break;
    }
    case 2: {
        const uint8_t one = static_cast<uint8_t>(random() % 12);
        for (uint8_t& w : widths) w = random() % 8 ? one : static_cast<uint8_t>(random() % 12);
        break;
    }
    case 3:
        for (uint8_t& w : widths) w = random() % 6 ? 0 : static_cast<uint8_t>(1 + random() % 11);
        break;
    case 4:
        std::fill(widths.begin(), widths.end(), static_cast<uint8_t>(random() % 12));
        break;
    case 5:
        for (uint8_t& w : widths) w = static_cast<uint8_t>(random() % 3 ? random() : 12 + random() % 30);
        break;
    default: {
        std::vector<uint32_t> freqs(widths.size());
        const uint32_t used = 1 + random() % static_cast<uint32_t>(widths.size());
        for (uint32_t k = 0; k < used; ++k) freqs[random() % freqs.size()] += 1 + random() % 5000;
        acewrite::LimitedCodeWidths(freqs.data(), static_cast<int>(widths.size()), kLookupBits, widths.data());
        break;
    }
    }
    return widths;
}
constexpr int kShapes = 7;

TEST(TableForms, KeySortLeavesThePartitionSortsOrder) {
    std::mt19937 random(31);
    SortScratch sort;
    for (int round = 0; round < 4000; ++round) {
        const int count = 1 + static_cast<int>(random() % (kMainSymbols - 1));
        const std::vector<uint8_t> widths = RandomWidths(random, count, round % kShapes);
        for (int k = 0; k <= count; ++k) {
            sort.sortWidths[k] = widths[static_cast<size_t>(k)];
            sort.sortSymbols[k] = static_cast<uint16_t>(k);
            sort.sortKeys[k] = uint32_t{widths[static_cast<size_t>(k)]} << 16 | static_cast<uint32_t>(k);
        }
        SortByWidth(sort, 0, count);
        SortKeysByWidth(sort, 0, count);
        for (int k = 0; k <= count; ++k) {
            ASSERT_EQ(sort.sortSymbols[k], sort.sortKeys[k] & 0xFFFF) << "round " << round << " position " << k;
            ASSERT_EQ(sort.sortWidths[k], sort.sortKeys[k] >> 16) << "round " << round << " position " << k;
        }
    }
}

// One build's inputs and everything it may write.
struct Built {
    std::vector<uint8_t> widths;
    std::vector<uint16_t> lookup;
    std::vector<uint32_t> entries;
    bool ok = false;

    bool operator==(const Built&) const = default;
};

class BuildForms : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t& part : parts) part = random() << 8;
        for (uint32_t& value : leftovers) value = random();
        for (WideFill fill : kWideFills)
            if (SelectWideFill(fill)) wideFills.push_back(fill);
    }
    // The widest again, as the build takes by default.
    void TearDown() override {
        for (WideFill fill : kWideFills) SelectWideFill(fill);
    }
    // Each of the fast form's stores for wide spans that this CPU has, one
    // a round in turn; its place in kWideFills.
    int TakeWideFill(int round) {
        const WideFill fill = wideFills[static_cast<size_t>(round) % wideFills.size()];
        SelectWideFill(fill);
        return static_cast<int>(fill);
    }
    // The lookups as a previous table left them, the same for both forms
    // (from a place in leftovers that seed chooses); widths for every
    // symbol a lookup entry may hold, those above count (which the build
    // leaves alone) as it happens.
    Built Start(std::vector<uint8_t> widths, uint32_t seed) const {
        const uint32_t* from = leftovers + seed % kTableSize;
        for (size_t k = widths.size(); k < kMainSymbols; ++k) widths.push_back(static_cast<uint8_t>(from[k] % 12));
        Built b{std::move(widths), std::vector<uint16_t>(kTableSize), std::vector<uint32_t>(from, from + kTableSize)};
        for (uint32_t e = 0; e < kTableSize; ++e) b.lookup[e] = static_cast<uint16_t>(from[e] >> 16) % kMainSymbols;
        return b;
    }

    std::mt19937 random{37};
    uint32_t parts[kMainSymbols];
    uint32_t leftovers[2 * kTableSize];
    SortScratch sort;
    std::vector<WideFill> wideFills;
};

TEST_F(BuildForms, SameEntriesWidthsAndResult) {
    for (int round = 0; round < 6000; ++round) {
        const int bits = round % 3 ? kLookupBits : kWidthCodeBits;
        const int count = static_cast<int>(random() % (bits == kLookupBits ? kMainSymbols : 16));
        const std::vector<uint8_t> widths = RandomWidths(random, count, round % kShapes);
        const uint32_t seed = random();
        const bool withEntries = round % 4 != 0;
        Built plain = Start(widths, seed);
        Built fast = Start(widths, seed);
        const PackedLookup plainEntries{parts, plain.entries.data()};
        const PackedLookup fastEntries{parts, fast.entries.data()};
        plain.ok = BuildLookupPlain(sort, bits, count, plain.widths.data(), plain.lookup.data(),
                                    withEntries ? &plainEntries : nullptr);
        const int fill = TakeWideFill(round);
        fast.ok = BuildLookup(sort, bits, count, fast.widths.data(), fast.lookup.data(),
                              withEntries ? &fastEntries : nullptr);
        ASSERT_TRUE(plain == fast) << "round " << round << ": bits " << bits << ", count " << count << ", stores "
                                   << fill;
    }
}

// Entries from clearFrom on count as zeros: the same as the plain form on a
// lookup cleared there, whatever they held, when the table fills the lookup,
// falls short of it or fails.
TEST_F(BuildForms, EntriesBeyondClearFromReadAsZeros) {
    for (int round = 0; round < 3000; ++round) {
        const int count = static_cast<int>(random() % kMainSymbols);
        const std::vector<uint8_t> widths = RandomWidths(random, count, round % kShapes);
        const uint32_t clearFrom = round % 2 ? 1u << kWidthCodeBits : random() % (kTableSize + 1);
        const uint32_t seed = random();
        Built plain = Start(widths, seed);
        Built fast = Start(widths, seed);
        std::fill(plain.lookup.begin() + clearFrom, plain.lookup.end(), uint16_t{0});
        const PackedLookup plainEntries{parts, plain.entries.data()};
        const PackedLookup fastEntries{parts, fast.entries.data()};
        plain.ok = BuildLookupPlain(sort, kLookupBits, count, plain.widths.data(), plain.lookup.data(), &plainEntries);
        const int fill = TakeWideFill(round);
        fast.ok = BuildLookup(sort, kLookupBits, count, fast.widths.data(), fast.lookup.data(), &fastEntries, clearFrom);
        ASSERT_TRUE(plain == fast) << "round " << round << ": count " << count << ", clearFrom " << clearFrom
                                   << ", stores " << fill;
    }
}

// A transmitted table read by each form from its own reader on the same
// bytes, from the same bit on.
class ReadForms : public BuildForms {
protected:
    struct Reader {
        BitReader bits;
        alignas(8) uint8_t buffer[kStartBytes];
        MemorySource memory;
    };
    struct Read {
        Built table;
        uint64_t consumed;
        uint32_t window;
        uint64_t dataEnd;

        bool operator==(const Read&) const = default;
    };

    Read ReadWith(bool plainForm, const std::vector<uint8_t>& stream, uint64_t startBit, int maxSymbol, uint32_t seed) {
        Reader& r = plainForm ? plainReader : fastReader;
        r.memory = MemorySource{stream.data(), static_cast<uint32_t>(stream.size())};
        StartBits(r.bits, r.buffer, FromMemory(r.memory));
        for (uint64_t skip = startBit; skip > 0; skip -= std::min<uint64_t>(skip, 21))
            SkipBits(r.bits, static_cast<int>(std::min<uint64_t>(skip, 21)));
        Read read{Start(std::vector<uint8_t>(kMainSymbols, 0xEE), seed), 0, 0, 0};
        const PackedLookup entries{parts, read.table.entries.data()};
        auto* const read_ = plainForm ? ReadCodeTablePlain : ReadCodeTable;
        read.table.ok = read_(r.bits, sort, kLookupBits, read.table.lookup.data(), read.table.widths.data(), maxSymbol,
                              &entries);
        read.consumed = ConsumedBits(r.bits);
        read.window = r.bits.window;
        read.dataEnd = r.bits.dataEnd;
        return read;
    }
    // Whether the table was read (by both).
    bool ExpectSameForms(const std::vector<uint8_t>& stream, uint64_t startBit, int maxSymbol, const std::string& what) {
        const uint32_t seed = random();
        const Read plain = ReadWith(true, stream, startBit, maxSymbol, seed);
        const Read fast = ReadWith(false, stream, startBit, maxSymbol, seed);
        EXPECT_TRUE(plain == fast) << what << ", from bit " << startBit << ", maxSymbol " << maxSymbol;
        return plain.table.ok && fast.table.ok;
    }
    // A bit on which a table's reading crosses the refill, or any other.
    uint64_t StartBit() {
        const uint64_t refillBit = 32 * kRefillWord;
        return random() % 3 ? random() % 2000 : refillBit - random() % 4000;
    }

    // One of a few tables an encoder would send (writing them is slow).
    struct Sent {
        std::vector<uint8_t> bytes;
        uint64_t bitCount;
    };
    const Sent& ValidTable(int maxSymbol) {
        std::vector<Sent>& sent = maxSymbol == kLengthSymbols - 1 ? lengthTables : mainTables;
        if (sent.size() < 40) {
            acewrite::BitWriter bits;
            const std::vector<uint8_t> widths = RandomWidths(random, maxSymbol, kShapes - 1);
            acewrite::WriteCodeTable(bits, widths.data(), maxSymbol, {});
            const uint64_t bitCount = bits.BitCount();
            sent.push_back({bits.Finish(), bitCount});
            return sent.back();
        }
        return sent[random() % sent.size()];
    }
    static void Append(acewrite::BitWriter& bits, const Sent& table) {
        for (uint64_t at = 0; at < table.bitCount; at += 32) {
            const uint8_t* b = table.bytes.data() + at / 8;
            const uint32_t word = b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24;
            const int take = static_cast<int>(std::min<uint64_t>(32, table.bitCount - at));
            bits.Put(word >> (32 - take), take);
        }
    }

    Reader plainReader;
    Reader fastReader;
    std::vector<Sent> mainTables;
    std::vector<Sent> lengthTables;
};

// Valid tables, then the same with bits flipped, and bytes at random.
TEST_F(ReadForms, SameTablesOnEveryStream) {
    for (int round = 0; round < 3000; ++round) {
        const int maxSymbol = round % 2 ? kMainSymbols - 1 : kLengthSymbols - 1;
        const uint64_t startBit = StartBit();
        std::vector<uint8_t> stream;
        if (round % 3 == 2) {
            stream.resize(startBit / 8 + 1 + random() % 600);
            for (uint8_t& byte : stream) byte = static_cast<uint8_t>(random());
        } else {
            // Whole words of random bytes, then the bits before the table.
            stream.resize(startBit / 32 * 4);
            for (uint8_t& byte : stream) byte = static_cast<uint8_t>(random());
            acewrite::BitWriter bits;
            bits.Put(random(), static_cast<int>(startBit % 32));
            Append(bits, ValidTable(maxSymbol));
            bits.Put(random() & 0x7FFF, 15);
            const std::vector<uint8_t> table = bits.Finish();
            stream.insert(stream.end(), table.begin(), table.end());
            if (round % 3 == 1) {
                const uint64_t tableBits = 8 * stream.size() - startBit;
                for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
                    const uint64_t bit = startBit + random() % tableBits;
                    stream[bit / 8] = static_cast<uint8_t>(stream[bit / 8] ^ (1u << (bit % 8)));
                }
            }
        }
        const int fill = TakeWideFill(round);
        const bool read = ExpectSameForms(stream, startBit, maxSymbol,
                                          "round " + std::to_string(round) + ", stores " + std::to_string(fill));
        if (round % 3 == 0) {
            ASSERT_TRUE(read) << "an undamaged table, round " << round;
        }
        if (HasFailure()) return;
    }
}

// Width symbols of the most bits, one after another: a width code that
// gives the run symbol and a value 7 bits, then runs (11 bits with their
// lengths) alone, or runs and values in turn, at every bit phase. A round
// of width symbols takes no more of them than the refilled buffer holds at
// 11 bits each: one more would read a run's length past the buffer's bits.
TEST_F(ReadForms, WidestWidthSymbolsInARow) {
    const uint8_t codeWidths[] = {1, 2, 3, 4, 5, 6, 7, 7}; // upper 7: symbol 7 starts a run
    acewrite::PrefixCode widthCode{};
    ASSERT_TRUE(acewrite::AssignCodes(codeWidths, 7, kWidthCodeBits, widthCode));
    ASSERT_EQ(7, widthCode.widths[7]);
    ASSERT_EQ(7, widthCode.widths[6]);
    for (const bool withValues : {false, true}) {
        for (int lead = 0; lead < 64; ++lead) {
            acewrite::BitWriter bits;
            bits.Put(0, lead / 2);
            bits.Put(0, lead - lead / 2);
            bits.Put(kMainSymbols - 1, 9);
            bits.Put(1, 4); // lower
            bits.Put(7, 4); // upper
            for (uint8_t width : codeWidths) bits.Put(width, 3);
            for (int symbol = 0; symbol < 120; ++symbol) {
                if (withValues && symbol % 2 == 1) {
                    acewrite::PutSymbol(bits, widthCode, 6);
                } else {
                    acewrite::PutSymbol(bits, widthCode, 7);
                    bits.Put(static_cast<uint32_t>(symbol * 7 % 16), 4);
                }
            }
            const std::vector<uint8_t> stream = bits.Finish();
            ExpectSameForms(stream, static_cast<uint64_t>(lead), kMainSymbols - 1,
                            std::string(withValues ? "runs and values" : "runs") + ", lead " + std::to_string(lead));
            if (HasFailure()) return;
        }
    }
}

} // namespace
