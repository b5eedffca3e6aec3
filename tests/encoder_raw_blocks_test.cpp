// Hand-chosen symbol sequences written as raw blocks, decoded by the
// plug-in: each symbol kind, the length bases at their distance limits,
// the distance history's ages, the farthest distance, several blocks and
// tables that the decoder builds in its special ways.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "acewrite/block_symbol.h"
#include "acewrite/block_writer.h"
#include "acewrite/crc.h"
#include "acewrite/writer.h"
#include "support/archive_files.h"
#include "support/entry_decoder.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::BlockSymbol;
using acewrite::Bytes;
using acewrite::RawBlock;

// One symbol and what it must produce: a literal, or a copy from back bytes back.
struct Step {
    BlockSymbol symbol;
    uint32_t back = 0; // 0 for a literal
    uint32_t length = 1;
};

Step Lit(uint8_t byte) { return {acewrite::LiteralSymbol(byte)}; }
Step NewDistance(uint32_t d, uint32_t length) {
    return {acewrite::DistanceMatchSymbol(d, static_cast<int>(length)), d + 1, length};
}
// A repeat of age whose distance the test knows to be d.
Step Repeat(int age, uint32_t d, uint32_t length) {
    return {acewrite::RepeatSymbol(age, static_cast<int>(length)), d + 1, length};
}

// The bytes the steps stand for, after what precedes them in the ring.
Bytes Expected(const Bytes& before, const std::vector<Step>& steps) {
    Bytes all = before;
    for (const Step& s : steps) {
        if (s.back == 0) {
            all.push_back(static_cast<uint8_t>(s.symbol.main));
            continue;
        }
        for (uint32_t k = 0; k < s.length; ++k) all.push_back(all[all.size() - s.back]);
    }
    return Bytes(all.begin() + static_cast<ptrdiff_t>(before.size()), all.end());
}

std::vector<BlockSymbol> Symbols(const std::vector<Step>& steps) {
    std::vector<BlockSymbol> symbols;
    for (const Step& s : steps) symbols.push_back(s.symbol);
    return symbols;
}

std::vector<Step> Literals(const Bytes& bytes) {
    std::vector<Step> steps;
    for (uint8_t b : bytes) steps.push_back(Lit(b));
    return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

acewrite::Entry RawEntry(const std::string& name, const std::vector<RawBlock>& blocks, Bytes expected) {
    acewrite::Entry entry = acewrite::CompressedFile(name, std::move(expected));
    entry.packed = acewrite::WriteRawBlocks(blocks);
    return entry;
}

struct Case {
    std::string name;
    std::vector<std::vector<Step>> blocks; // one raw block each, widths derived
};

class EncoderRawBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    // Decodes the archive and compares each entry with its data.
    void ExpectDecodes(const acewrite::Archive& archive) {
        const DecodedArchive decoded = DecodeEntries(WriteArchiveFile(dir, "raw.ace", archive));
        ASSERT_TRUE(decoded.opened);
        EXPECT_TRUE(host.Reports().empty());
        ASSERT_EQ(archive.entries.size(), decoded.entries.size());
        for (size_t i = 0; i < archive.entries.size(); ++i) {
            EXPECT_TRUE(decoded.entries[i].crcMatches) << archive.entries[i].name;
            EXPECT_TRUE(archive.entries[i].data == decoded.entries[i].data) << archive.entries[i].name;
        }
    }

    RecordingHost host;
    TempDir dir;
};

TEST_F(EncoderRawBlocksTest, EverySymbolKind) {
    const Bytes noise = RandomBytes(9000, 1); // reaches past distance 8192
    const std::vector<Step> prefix = Literals(noise);
    std::vector<Case> cases = {
        // Every age is 0 at the start of an entry: repeats copy the byte before.
        {"repeats at the start", {{Lit('x'), Repeat(0, 0, 4), Repeat(1, 0, 2), Repeat(2, 0, 3), Repeat(3, 0, 258)}}},
        {"distances 0 and 1", {{Lit('a'), Lit('b'), NewDistance(0, 2), NewDistance(1, 257)}}},
        // After A, B, C, D the ages are D C B A; 259 brings A to the front
        // (A D C B), 257 then takes D (D A C B), 258 C (C D A B).
        {"ages move to the front",
         {Join({prefix, {NewDistance(9, 2), NewDistance(20, 2), NewDistance(30, 2), NewDistance(40, 2),
                         Repeat(3, 9, 3), Repeat(1, 40, 2), Repeat(0, 40, 2), Repeat(2, 30, 3),
                         Repeat(3, 20, 3), Repeat(0, 20, 257)}})}},
        // The length bases on both sides of 255 and 8191, with their longest lengths.
        {"length bases",
         {Join({prefix, {NewDistance(255, 2), NewDistance(255, 257), NewDistance(256, 3), NewDistance(256, 258),
                         NewDistance(8191, 3), NewDistance(8191, 258), NewDistance(8192, 4), NewDistance(8192, 259),
                         NewDistance(2, 5), NewDistance(3, 6), NewDistance(4000, 100)}})}},
        // One table per block; the distance history goes on across blocks.
        {"several blocks",
         {Join({prefix, {NewDistance(1234, 50)}}), {Repeat(0, 1234, 10), Lit('z')}, {Repeat(0, 1234, 2)}}},
        // A main code of one symbol and an empty length code, then a lone length symbol.
        {"lone symbols", {std::vector<Step>(40, Lit('m')), std::vector<Step>(5, Repeat(0, 0, 7))}},
    };
    acewrite::Archive archive;
    for (const Case& c : cases) {
        std::vector<RawBlock> blocks;
        std::vector<Step> all;
        for (const auto& steps : c.blocks) {
            blocks.push_back({Symbols(steps), std::nullopt});
            all.insert(all.end(), steps.begin(), steps.end());
        }
        archive.entries.push_back(RawEntry(c.name, blocks, Expected({}, all)));
    }
    ExpectDecodes(archive);
}

// Symbol 282 with all 21 extra bits set copies from exactly 4 MiB back,
// out of an earlier entry of a solid archive.
TEST_F(EncoderRawBlocksTest, FarthestDistance) {
    const Bytes ring = RandomBytes(4u << 20, 2);
    const std::vector<Step> steps = {NewDistance(acewrite::kMaxDistance, 259), Repeat(0, acewrite::kMaxDistance, 257),
                                     Lit('!'), Repeat(0, acewrite::kMaxDistance, 100)};
    EXPECT_EQ(282, steps[0].symbol.main);
    EXPECT_EQ((1u << 21) - 1, steps[0].symbol.extra);
    acewrite::Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    archive.entries.push_back(acewrite::StoredFile("ring", ring));
    archive.entries.push_back(RawEntry("far", {{Symbols(steps), std::nullopt}}, Expected(ring, steps)));
    ExpectDecodes(archive);
}

// Given widths: a 32767-symbol block, and a table with a width of 12 that
// the decoder never reaches because two one-bit codes already fill it.
TEST_F(EncoderRawBlocksTest, GivenWidthsAndFullBlocks) {
    const std::vector<Step> ab = {Lit('a'), Lit('b'), Lit('b'), Lit('a')};
    acewrite::BlockWidths widths{};
    widths.main['a'] = 1;
    widths.main['b'] = 1;
    widths.main[100] = 12;
    std::vector<Step> full;
    for (int k = 0; k < acewrite::kMaxBlockSymbols; ++k) full.push_back(k % 5 ? Repeat(0, 0, 2 + k % 7) : Lit('q'));
    acewrite::Archive archive;
    archive.entries.push_back(RawEntry("width 12", {{Symbols(ab), widths}}, Expected({}, ab)));
    archive.entries.push_back(RawEntry("full block", {{Symbols(full), std::nullopt}, {Symbols(ab), std::nullopt}},
                                       Expected({}, Join({full, ab}))));
    ExpectDecodes(archive);
}

TEST(EncoderRawBlocks, RefusesWhatTheDecoderCannotRead) {
    const std::vector<BlockSymbol> none;
    EXPECT_THROW(acewrite::WriteRawBlocks({{none, std::nullopt}}), std::invalid_argument); // count 0
    EXPECT_THROW(acewrite::DistanceMatchSymbol(8192, 3), std::invalid_argument);           // base 4
    EXPECT_THROW(acewrite::DistanceMatchSymbol(256, 2), std::invalid_argument);            // base 3
    EXPECT_THROW(acewrite::RepeatSymbol(2, 2), std::invalid_argument);                     // base 3
    EXPECT_THROW(acewrite::RepeatSymbol(0, 258), std::invalid_argument);                   // 255 + 2 at most
    EXPECT_THROW(acewrite::DistanceMatchSymbol(acewrite::kMaxDistance + 1, 4), std::invalid_argument);
    acewrite::BlockWidths widths{};
    widths.main['a'] = 1;
    widths.main['b'] = 1;
    EXPECT_THROW(acewrite::WriteRawBlocks({{{acewrite::LiteralSymbol('c')}, widths}}), std::logic_error);
}

} // namespace
