// GetComment on archive files written by acewrite: comments packed by the
// comment encoder come back exactly, the capacity of the header cuts long
// texts, and the host's buffer is written as the export promises.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "acewrite/comment_encoder.h"
#include "acewrite/writer.h"
#include "support/archive_files.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text of the kinds comments are made of.
enum class Kind { Prose, Printable, AnyByte, BoxDrawing, OneByte };

std::string MakeText(Kind kind, size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    static const char* const kWords[] = {"archive", "the", "of", "volume", "release", "notes", "and", "file",
                                         "version", "2.04", "see", "readme", "for", "details", "--", "a"};
    std::string text;
    while (text.size() < length) {
        switch (kind) {
        case Kind::Prose:
            text += kWords[random() % 16];
            text += random() % 9 == 0 ? "\r\n" : " ";
            break;
        case Kind::Printable: text += static_cast<char>(' ' + random() % 95); break;
        case Kind::AnyByte: text += static_cast<char>(1 + random() % 255); break;
        case Kind::BoxDrawing: {
            // A frame of box-drawing bytes around a line of text.
            static const char* const kPieces[] = {"\xDA\xC4\xC4\xC4\xBF", "\xB3 ok \xB3", "\xC0\xC4\xC4\xC4\xD9",
                                                  "\xC3\xC4\xB4", "\r\n"};
            text += kPieces[random() % 5];
            break;
        }
        case Kind::OneByte: text += '='; break;
        }
    }
    text.resize(length);
    return text;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class CommentRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { host_.Install(); }

    // An archive with one stored file and, when text is given, that comment.
    std::string WriteWithComment(const std::optional<std::string>& text, uint8_t avBytes = 0) {
        acewrite::Archive archive;
        archive.header.av = Bytes(avBytes, 'V');
        if (text) archive.header.commentText = *text;
        archive.entries.push_back(acewrite::StoredFile("readme.txt", AsBytes("hello\n")));
        return WriteArchiveFile(dir_, "test.ace", archive);
    }

    // GetComment into a buffer of textSize bytes (pre-filled with 0xAA and
    // followed by guard bytes that must stay as they are).
    int32_t Get(const std::string& path, int32_t textSize = 65536) {
        buffer_.assign(static_cast<size_t>(std::max(textSize, 0)) + kGuard, 0xAA);
        const int32_t result = GetComment(path.c_str(), reinterpret_cast<char*>(buffer_.data()), textSize);
        for (size_t i = static_cast<size_t>(std::max(textSize, 0)); i < buffer_.size(); ++i) {
            EXPECT_EQ(0xAA, buffer_[i]) << "guard byte " << i;
        }
        return result;
    }
    std::string Text() const { return reinterpret_cast<const char*>(buffer_.data()); }

    static constexpr size_t kGuard = 16;
    RecordingHost host_;
    TempDir dir_;
    Bytes buffer_;
};

struct TextCase {
    Kind kind;
    std::vector<size_t> lengths;
};

class CommentTexts : public CommentRoundTrip, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CommentTexts, ComeBackExactly) {
    for (size_t length : GetParam().lengths) {
        const std::string text = MakeText(GetParam().kind, length, static_cast<uint32_t>(length));
        const std::string path = WriteWithComment(text);
        EXPECT_EQ(static_cast<int32_t>(length), Get(path)) << length;
        EXPECT_EQ(text, Text()) << length;
        EXPECT_TRUE(host_.Reports().empty()) << length;
    }
}

const std::vector<size_t> kShort = {0, 1, 2, 3, 4, 5, 27, 28, 29, 30, 31, 57, 100};
const std::vector<size_t> kLong = {0, 1, 2, 3, 28, 29, 30, 100, 500, 1000, 1500, 1999, 2000};

INSTANTIATE_TEST_SUITE_P(Kinds, CommentTexts,
                         ::testing::Values(TextCase{Kind::Prose, kLong}, TextCase{Kind::Printable, kLong},
                                           // Bytes 1..255 pack to about a byte each: up to what a header holds.
                                           TextCase{Kind::AnyByte, {0, 1, 2, 3, 28, 29, 100, 500, 1000, 1700}},
                                           TextCase{Kind::BoxDrawing, kLong}, TextCase{Kind::OneByte, kLong},
                                           TextCase{Kind::Prose, kShort}));

// Matches are taken wherever the context predicts the text: repetitive
// text packs to a fraction of its size.
TEST(CommentEncoder, UsesThePredictedMatches) {
    struct Case {
        Kind kind;
        size_t length;
        size_t maxPacked;
    };
    for (Case c : {Case{Kind::OneByte, 2000, 60}, Case{Kind::Prose, 2000, 800}, Case{Kind::BoxDrawing, 2000, 500}}) {
        const std::string text = MakeText(c.kind, c.length, 1);
        EXPECT_LE(acewrite::EncodeComment(AsBytes(text)).size(), c.maxPacked) << static_cast<int>(c.kind);
    }
}

// The comment size field follows the AV bytes (block offset 31 + n) and
// the text may fill the area up to the header's end: R - 1 = 2024 - n bytes.
TEST_F(CommentRoundTrip, LongTextsAreCutToTheCapacity) {
    struct Case {
        uint8_t avBytes;
        size_t length;
        size_t expected;
    };
    for (Case c : {Case{0, 3000, 2024}, Case{19, 3000, 2005}, Case{19, 2005, 2005}, Case{0, 2024, 2024},
                   Case{0, 2025, 2024}, Case{200, 2000, 1824}}) {
        const std::string text = MakeText(Kind::OneByte, c.length, 0);
        const std::string path = WriteWithComment(text, c.avBytes);
        const Bytes file = ReadFileBytes(path);
        const size_t packed = acewrite::EncodeComment(AsBytes(text)).size();
        const size_t sizeField = 31 + c.avBytes;
        ASSERT_EQ(packed, size_t{file[sizeField]} | size_t{file[sizeField + 1]} << 8);
        EXPECT_EQ(static_cast<int32_t>(c.expected), Get(path)) << c.length;
        EXPECT_EQ(text.substr(0, c.expected), Text()) << c.length;
    }
}

TEST_F(CommentRoundTrip, EmptyComments) {
    // The flag set and a comment size of 0: an empty text.
    acewrite::Archive archive;
    archive.header.comment = Bytes{};
    archive.entries.push_back(acewrite::StoredFile("a", AsBytes("a")));
    const std::string path = WriteArchiveFile(dir_, "empty.ace", archive);
    EXPECT_EQ(0, Get(path, 8));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(0, buffer_[i]);

    // No comment: the text is emptied, the rest of the buffer left alone.
    EXPECT_EQ(0, Get(WriteWithComment(std::nullopt), 8));
    EXPECT_EQ(0, buffer_[0]);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(0xAA, buffer_[i]);
    EXPECT_TRUE(host_.Reports().empty());
}

TEST_F(CommentRoundTrip, SmallBuffersGetThePrefix) {
    const std::string text = "A comment longer than the host's buffer.";
    const std::string path = WriteWithComment(text);
    for (int32_t textSize : {1, 2, 10, 40, 41, 42}) {
        const size_t kept = std::min(text.size(), static_cast<size_t>(textSize) - 1);
        EXPECT_EQ(static_cast<int32_t>(kept), Get(path, textSize)) << textSize;
        EXPECT_EQ(text.substr(0, kept), Text());
        for (size_t i = kept; i < static_cast<size_t>(textSize); ++i) EXPECT_EQ(0, buffer_[i]) << textSize;
    }
}

// A buffer that cannot hold a terminator gets nothing and the archive is
// not even opened (a missing one is not reported).
TEST_F(CommentRoundTrip, NoRoomForATerminator) {
    for (int32_t textSize : {0, -1, INT32_MIN}) {
        char byte = 'x';
        EXPECT_EQ(0, GetComment(dir_.File("missing.ace").c_str(), &byte, textSize));
        EXPECT_EQ('x', byte);
    }
    EXPECT_TRUE(host_.Reports().empty());
}

// An archive that cannot be opened or has no archive header is reported;
// the host's text is an empty string all the same.
TEST_F(CommentRoundTrip, UnreadableArchivesGiveAnEmptyText) {
    struct Case {
        const char* name;
        Bytes bytes; // empty: no such file
        int32_t report;
    };
    acewrite::Archive damaged;
    damaged.header.commentText = "never seen";
    damaged.header.overrides.damageCrc = true;
    const Case cases[] = {{"missing.ace", {}, ACE_OPEN_FAILED},
                          {"plain.txt", AsBytes("no archive in here"), ACE_BAD_ARCHIVE},
                          {"damaged.ace", acewrite::Build(damaged), ACE_BAD_ARCHIVE}};
    for (const Case& c : cases) {
        const std::string path = c.bytes.empty() ? dir_.File(c.name) : WriteFile(dir_, c.name, c.bytes);
        host_.Clear();
        EXPECT_EQ(0, Get(path, 8)) << c.name;
        EXPECT_EQ(0, buffer_[0]) << c.name;
        for (size_t i = 1; i < 8; ++i) EXPECT_EQ(0xAA, buffer_[i]) << c.name;
        EXPECT_EQ(std::vector<int32_t>{c.report}, host_.Reports()) << c.name;
    }
}

TEST_F(CommentRoundTrip, ArchiveBehindAStub) {
    acewrite::Archive archive;
    archive.stub = Bytes(5000, 'M');
    archive.header.commentText = "self-extracting";
    const std::string path = WriteArchiveFile(dir_, "sfx.exe", archive);
    EXPECT_EQ(15, Get(path));
    EXPECT_EQ("self-extracting", Text());
}

} // namespace
