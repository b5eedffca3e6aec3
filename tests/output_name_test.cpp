// BuildOutputName: the stored name as a listing or an output name, with or
// without its directory part, never beyond the destination.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/output_name.h"
#include "core/header_record.h"

namespace {

// The record as ReadHeader leaves it: the name in the tail, terminated at
// nameLength.
void SetName(HeaderRecord& header, const std::string& name) {
    ASSERT_LT(name.size(), kFileTailSize);
    std::memset(header.file.tail, 0x5A, kFileTailSize);
    std::memcpy(header.file.tail, name.data(), name.size());
    header.file.nameLength = static_cast<uint16_t>(name.size());
    header.file.tail[name.size()] = 0;
}

struct Case {
    std::string stored;
    bool keep;
    uint32_t capacity;
    std::string expected;
    bool fits;
};

class OutputName : public ::testing::TestWithParam<Case> {};

TEST_P(OutputName, Copies) {
    const Case& c = GetParam();
    HeaderRecord header;
    SetName(header, c.stored);
    std::vector<char> destination(c.capacity + 64, '\x7F');
    EXPECT_EQ(c.fits, BuildOutputName(header, destination.data(), c.capacity, c.keep));
    EXPECT_EQ(c.expected, std::string(destination.data()));
    for (size_t i = c.capacity; i < destination.size(); ++i) ASSERT_EQ('\x7F', destination[i]) << i;
}

const std::string kLong(600, 'd');

INSTANTIATE_TEST_SUITE_P(
    Names, OutputName,
    ::testing::Values(Case{"a\\b\\c.txt", true, 512, "a\\b\\c.txt", true},
                      Case{"a\\b\\c.txt", false, 512, "c.txt", true},
                      // Only '\' separates here.
                      Case{"a/b/c.txt", false, 512, "a/b/c.txt", true},
                      Case{"a\\b/c.txt", false, 512, "b/c.txt", true}, Case{"dir\\", false, 512, "", true},
                      Case{"\\root", false, 512, "root", true}, Case{"", true, 512, "", true},
                      Case{"", false, 1, "", true},
                      // A '\' after an earlier terminator is not part of the string.
                      Case{std::string("ab\0c\\d", 6), false, 512, "ab", true},
                      Case{std::string(511, 'n'), true, 512, std::string(511, 'n'), true},
                      // 512 bytes and more do not fit with the terminator: cut, and false.
                      Case{std::string(512, 'n'), true, 512, std::string(511, 'n'), false},
                      Case{kLong, true, 512, std::string(511, 'd'), false},
                      // Without the directory part the rest may fit.
                      Case{kLong + "\\file.txt", false, 512, "file.txt", true},
                      Case{"dir\\" + kLong, false, 512, std::string(511, 'd'), false},
                      Case{"abc", true, 3, "ab", false}, Case{"abc", true, 1, "", false}));

// Zeros fill the destination from an earlier terminator up to nameLength.
TEST(OutputNameFill, WritesNameLengthPlusOneBytes) {
    HeaderRecord header;
    SetName(header, std::string("ab\0cd", 5));
    char destination[16];
    std::memset(destination, 0x7F, sizeof destination);
    EXPECT_TRUE(BuildOutputName(header, destination, sizeof destination, true));
    EXPECT_EQ(0, std::memcmp(destination, "ab\0\0\0\0\x7F", 7));
}

} // namespace
