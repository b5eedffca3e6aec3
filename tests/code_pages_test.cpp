// The shared code-page tables and UTF-8 conversion that the POSIX platform
// layer and acehost both spell names with. On Windows the tables are checked
// against the system's own conversion of every byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/code_pages.h"
#include "platform/text/utf8.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::string Encoded(char32_t c) {
    char bytes[kUtf8MaxBytes];
    return std::string(bytes, EncodeUtf8(c, bytes));
}

// Every ANSI byte comes back from its code point, through UTF-8 as well.
TEST(CodePages, EveryAnsiByteRoundTrips) {
    for (int byte = 0; byte < 256; ++byte) {
        char32_t c = AnsiToUnicode(static_cast<uint8_t>(byte));
        EXPECT_EQ(byte, UnicodeToAnsi(c)) << std::hex << "ANSI byte 0x" << byte;
        std::string utf8 = Encoded(c);
        size_t at = 0;
        char32_t decoded = 0;
        ASSERT_TRUE(DecodeUtf8(utf8.data(), utf8.size(), at, decoded)) << std::hex << "ANSI byte 0x" << byte;
        EXPECT_EQ(c, decoded);
        EXPECT_EQ(utf8.size(), at);
    }
}

// The OEM to ANSI map takes the same character wherever 1252 has it.
TEST(CodePages, OemByteToAnsiKeepsEveryCharacterAnsiHas) {
    for (int oem = 0; oem < 256; ++oem) {
        int exact = UnicodeToAnsi(OemToUnicode(static_cast<uint8_t>(oem)));
        if (exact >= 0) {
            EXPECT_EQ(exact, OemByteToAnsi(static_cast<uint8_t>(oem))) << std::hex << "OEM byte 0x" << oem;
        }
    }
    EXPECT_EQ(-1, UnicodeToAnsi(U'\u2500'));
    EXPECT_EQ('-', OemByteToAnsi(0xC4)); // box drawing, by best fit
}

#if defined(_WIN32)
TEST(CodePages, TablesMatchTheSystemConversion) {
    for (UINT codePage : {437u, 1252u}) {
        for (int byte = 0; byte < 256; ++byte) {
            char in = static_cast<char>(byte);
            wchar_t out = 0;
            ASSERT_EQ(1, MultiByteToWideChar(codePage, 0, &in, 1, &out, 1));
            char32_t ours = codePage == 437 ? OemToUnicode(static_cast<uint8_t>(byte)) : AnsiToUnicode(static_cast<uint8_t>(byte));
            EXPECT_EQ(static_cast<char32_t>(out), ours) << "code page " << codePage << std::hex << ", byte 0x" << byte;
        }
    }
}
#endif

TEST(Utf8, EncodesEachLength) {
    EXPECT_EQ("A", Encoded(U'A'));
    EXPECT_EQ("\xC3\xA9", Encoded(U'\u00E9'));
    EXPECT_EQ("\xE2\x82\xAC", Encoded(U'\u20AC'));
    EXPECT_EQ("\xF0\x9F\x98\x80", Encoded(U'\U0001F600'));
}

struct Malformed {
    const char* name;
    std::string bytes;
};

// Refused, and the position stays where the bad sequence starts.
TEST(Utf8, RefusesMalformedSequences) {
    const Malformed kCases[] = {
        {"lone continuation byte", "\x80"},
        {"cut by the end", "\xE2\x82"},
        {"continuation missing", "\xC3" "A"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"invalid lead byte", "\xF8\x88\x80\x80\x80"},
    };
    for (const Malformed& c : kCases) {
        std::string text = "x" + c.bytes;
        size_t at = 1;
        char32_t decoded = 0;
        EXPECT_FALSE(DecodeUtf8(text.data(), text.size(), at, decoded)) << c.name;
        EXPECT_EQ(1u, at) << c.name;
    }
}

} // namespace
