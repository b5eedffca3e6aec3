// The comment decoder on hand-built header records: exact symbol streams,
// the capacity of the comment area in both header views, the copy into the
// host's buffer, and damaged comments that must stay within the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/code_table_writer.h"
#include "acewrite/prefix_code.h"
#include "archive/header.h"
#include "decode/code_table.h"
#include "extract/comment_text.h"
#include "support/test_call.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kMatch = 256; // kMatch + k copies k + 2 bytes

// A packed comment: the declared length, a table in which each of the
// given symbols has width 4 (up to 16 of them; a lone symbol has width 1,
// as the decoder gives it), then the symbols.
Bytes Stream(uint32_t declared, const std::vector<int>& symbols) {
    uint8_t widths[kMainSymbols] = {};
    for (int symbol : symbols) widths[symbol] = 4;
    if (std::count(widths, widths + kMainSymbols, 4) == 1) std::replace(widths, widths + kMainSymbols, 4, 1);
    acewrite::PrefixCode code;
    EXPECT_TRUE(acewrite::CodesOfTable(widths, kMainSymbols - 1, code));
    acewrite::BitWriter out;
    out.Put(declared, 15);
    acewrite::WriteCodeTable(out, widths, kMainSymbols - 1);
    for (int symbol : symbols) acewrite::PutSymbol(out, code, symbol);
    return out.Finish();
}

std::vector<int> Literals(const std::string& text) {
    std::vector<int> symbols;
    for (unsigned char byte : text) symbols.push_back(byte);
    return symbols;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each test works on the header record of a prepared call state of its
// own (the bit reader's words live there too).
class CommentDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.Prepare());
        std::memset(&header, 0xEE, sizeof header);
    }
    void TearDown() override { state.Release(); }

    // An archive header with avSize AV bytes and the packed comment after
    // its size field (sizeField replaces the packed size when given).
    void PlaceArchiveComment(const Bytes& packed, uint8_t avSize = 0, int sizeField = -1) {
        header.headType = kBlockArchive;
        header.headFlags = kFlagComment;
        header.archive.avSize = avSize;
        Place(header.archive.tail, kArchiveTailSize, avSize, packed, sizeField);
    }
    void PlaceFileComment(const Bytes& packed, uint16_t nameLength, uint8_t headType = kBlockFile) {
        header.headType = headType;
        header.headFlags = kFlagComment;
        header.file.nameLength = nameLength;
        if (nameLength + 2u <= kFileTailSize) Place(header.file.tail, kFileTailSize, nameLength, packed, -1);
    }
    static void Place(uint8_t* tail, size_t tailSize, size_t offset, const Bytes& packed, int sizeField) {
        const uint32_t size = sizeField >= 0 ? static_cast<uint32_t>(sizeField) : static_cast<uint32_t>(packed.size());
        tail[offset] = static_cast<uint8_t>(size);
        tail[offset + 1] = static_cast<uint8_t>(size >> 8);
        const size_t room = tailSize - offset - 2;
        std::copy_n(packed.begin(), std::min(room, packed.size()), tail + offset + 2);
    }

    // ReadComment into a buffer of textSize bytes followed by guard bytes.
    std::string Read(int32_t textSize = 4096) {
        buffer_.assign(static_cast<size_t>(textSize) + kGuard, 0xAA);
        ReadComment(state.call, state.decoder, reinterpret_cast<char*>(buffer_.data()), textSize);
        for (size_t i = static_cast<size_t>(textSize); i < buffer_.size(); ++i) EXPECT_EQ(0xAA, buffer_[i]) << i;
        return reinterpret_cast<const char*>(buffer_.data());
    }

    static constexpr size_t kGuard = 16;
    static inline Bytes buffer_;
    TestCall state;
    HeaderRecord& header = state.call.header;
};

struct StreamCase {
    const char* name;
    uint32_t declared;
    std::vector<int> symbols;
    std::string text;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class CommentStreams : public CommentDecoder, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(CommentStreams, DecodeToTheirText) {
    PlaceArchiveComment(Stream(GetParam().declared, GetParam().symbols));
    EXPECT_EQ(GetParam().text, Read());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommentStreams,
    ::testing::Values(
        // No context for b+c at 3: six bytes from 0, three written by the copy itself.
        StreamCase{"SelfOverlappingCopy", 9, Literals("abc") + std::vector<int>{kMatch + 4}, "abcabcabc"},
        // x+y recorded at 2, found at 5 (three bytes from 2), found again at 8 (four from 5).
        StreamCase{"ContextFoundTwice", 12, Literals("xyzxy") + std::vector<int>{kMatch + 1, kMatch + 2},
                   "xyzxyzxyzxyz"},
        StreamCase{"MatchCutAtLength", 5, Literals("ab") + std::vector<int>{kMatch + 26}, "ababa"},
        StreamCase{"LengthZeroDecodesNothing", 0, Literals("q"), ""},
        StreamCase{"LiteralsCutAtLength", 3, Literals("abcdef"), "abc"},
        // 0xF0+0x70 is 96 as signed bytes, like 0x30+0x30 (recorded at 2):
        // the copy takes "AB". An unsigned sum (352) would find nothing and copy "00".
        StreamCase{"SignedSumsGroupContexts", 8, Literals("00AB\xF0\x70") + std::vector<int>{kMatch},
                   "00AB\xF0\x70" "AB"},
        // 0x80+0x7E is -2 as signed bytes, not 254 like 0x7F+0x7F (recorded
        // at 2): nothing recorded, the copy takes "\x7F\x7F" from 0. An
        // unsigned sum would merge the two and copy "AB".
        StreamCase{"SignedSumsSeparateContexts", 8, Literals("\x7F\x7F" "AB\x80\x7E") + std::vector<int>{kMatch},
                   "\x7F\x7F" "AB\x80\x7E\x7F\x7F"},
        // Box-drawing bytes: negative sums (-120, -137) each with their entry.
        StreamCase{"BoxDrawingBytes", 8, Literals("\xC4\xC4\xB3\xC4\xC4") + std::vector<int>{kMatch + 1},
                   "\xC4\xC4\xB3\xC4\xC4\xB3\xC4\xC4"},
        // Before two bytes exist a match copies from 0; at 1 that repeats byte 0.
        StreamCase{"MatchAtPositionOne", 4, Literals("a") + std::vector<int>{kMatch + 1}, "aaaa"},
        // At 0 nothing exists to copy: the match writes zeros, the text is empty.
        StreamCase{"MatchAtPositionZero", 4, std::vector<int>{kMatch + 2}, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(CommentDecoder, FileHeaderViewTakesTheCommentAfterTheName) {
    for (uint8_t headType : {kBlockFile, uint8_t{2}}) {
        PlaceFileComment(Stream(5, Literals("hello")), 7, headType);
        EXPECT_EQ("hello", Read()) << int(headType);
    }
}

// "ab" followed by 28-byte copies, declared far beyond any capacity: the
// text is cut to R - 1 bytes and its terminator is the record's last byte.
TEST_F(CommentDecoder, DeclaredLengthIsCutToTheCapacity) {
    struct Case {
        uint8_t avSize;
        int32_t capacity;
    };
    for (Case c : {Case{0, 2025}, Case{19, 2006}, Case{255, 1770}}) {
        std::memset(header.archive.tail, 'v', c.avSize);
        PlaceArchiveComment(Stream(3000, Literals("ab") + std::vector<int>(110, kMatch + 26)), c.avSize);
        std::string expected;
        while (expected.size() < static_cast<size_t>(c.capacity) - 1) expected += "ab";
        expected.resize(static_cast<size_t>(c.capacity) - 1);
        EXPECT_EQ(expected, Read()) << int(c.avSize);
        const uint8_t* recordEnd = reinterpret_cast<const uint8_t*>(&header) + sizeof header;
        EXPECT_EQ(0, recordEnd[-1]);
        EXPECT_EQ(expected.back(), recordEnd[-2]);
    }
}

TEST_F(CommentDecoder, SizeFieldAboveTheCapacityIsLowered) {
    for (int sizeField : {2025, 2026, 0xFFFF}) {
        PlaceArchiveComment(Stream(6, Literals("abc") + std::vector<int>{kMatch + 1}), 0, sizeField);
        EXPECT_EQ("abcabc", Read()) << sizeField;
    }
}

TEST_F(CommentDecoder, EmptyComments) {
    // Flag set, comment size 0.
    PlaceArchiveComment({}, 0, 0);
    EXPECT_EQ("", Read(8));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(0, buffer_[i]);

    // Flag clear: the host's buffer is not touched.
    PlaceArchiveComment(Stream(3, Literals("abc")));
    header.headFlags = 0;
    buffer_.assign(8, 0xAA);
    ReadComment(state.call, state.decoder, reinterpret_cast<char*>(buffer_.data()), 8);
    for (uint8_t byte : buffer_) EXPECT_EQ(0xAA, byte);
}

// A name that leaves no room for a comment area: empty text, nothing read
// beyond the tail (the sanitizer build watches the record's end).
TEST_F(CommentDecoder, NoRoomAfterTheNameGivesAnEmptyText) {
    for (uint16_t nameLength : {uint16_t{2021}, uint16_t{2022}, uint16_t{2023}, uint16_t{2024}, uint16_t{0xFFFF}}) {
        // 2021 leaves one byte (R = 1): room for the terminator only.
        PlaceFileComment(Bytes{'x'}, nameLength);
        EXPECT_EQ("", Read(8)) << nameLength;
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(0, buffer_[i]) << nameLength;
    }
}

// A table that cannot be built (a reached width of 12) decodes nothing:
// the host does not see the packed bytes that are still in the area.
TEST_F(CommentDecoder, FailedCodeTableGivesAnEmptyText) {
    uint8_t widths[kMainSymbols] = {};
    widths['a'] = 1;
    widths['b'] = 12;
    acewrite::BitWriter out;
    out.Put(20, 15);
    acewrite::WriteCodeTable(out, widths, kMainSymbols - 1);
    for (int i = 0; i < 40; ++i) out.Put(0x55, 8);
    PlaceArchiveComment(out.Finish());
    EXPECT_EQ("", Read());
}

struct TextSizeCase {
    int32_t textSize;
    std::string expected;
    friend void PrintTo(const TextSizeCase& c, std::ostream* os) { *os << "textSize " << c.textSize; }
};

class CommentTextSize : public CommentDecoder, public ::testing::WithParamInterface<TextSizeCase> {};

// Every one of the textSize bytes is written: the text, zeros, the terminator.
TEST_P(CommentTextSize, CopiesAtMostTextSizeMinusOneBytes) {
    PlaceArchiveComment(Stream(16, Literals("The comment text")));
    EXPECT_EQ(GetParam().expected, Read(GetParam().textSize));
    for (size_t i = GetParam().expected.size(); i < static_cast<size_t>(GetParam().textSize); ++i) {
        EXPECT_EQ(0, buffer_[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CommentTextSize,
                         ::testing::Values(TextSizeCase{1, ""}, TextSizeCase{2, "T"}, TextSizeCase{10, "The comme"},
                                           TextSizeCase{16, "The comment tex"}, TextSizeCase{17, "The comment text"},
                                           TextSizeCase{40, "The comment text"}));

// A zero byte in the decoded text ends the host's copy.
TEST_F(CommentDecoder, ZeroByteEndsTheText) {
    PlaceArchiveComment(Stream(5, std::vector<int>{'a', 'b', 0, 'c', 'd'}));
    EXPECT_EQ("ab", Read(8));
    for (size_t i = 2; i < 8; ++i) EXPECT_EQ(0, buffer_[i]);
}

// Random comment areas, sizes and views: the text is always terminated
// within R - 1 bytes and no guard byte of the host's buffer changes. Under
// the sanitizer build any access beyond the record or the bit buffer fails.
TEST_F(CommentDecoder, DamagedCommentsStayWithinTheRecord) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes packed(random() % 2100);
        for (uint8_t& byte : packed) byte = static_cast<uint8_t>(random());
        // Keep some streams well-formed at the start: a plausible table header.
        if (round % 2 == 0 && packed.size() > 4) packed[3] = static_cast<uint8_t>(packed[3] & 0x0F);
        const int32_t textSize = 1 + static_cast<int32_t>(random() % 2100);
        int32_t capacity;
        if (round % 3 == 0) {
            const uint16_t nameLength = static_cast<uint16_t>(random() % 2030);
            PlaceFileComment(packed, nameLength);
            capacity = 2022 - nameLength;
        } else {
            const uint8_t avSize = static_cast<uint8_t>(random());
            PlaceArchiveComment(packed, avSize, round % 5 == 0 ? static_cast<int>(random() % 0x10000) : -1);
            capacity = 2025 - avSize;
        }
        const std::string text = Read(textSize);
        EXPECT_LE(text.size(), static_cast<size_t>(std::max(capacity - 1, 0)));
        EXPECT_LT(text.size(), static_cast<size_t>(textSize));
    }
}

} // namespace
