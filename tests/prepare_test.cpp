// Prepare: what it writes into the host's PluginInfo, and the service table
// it keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "support/recording_host.h"

namespace {

// A record size as the host declares it, and whether Prepare then clears zeroAt128.
struct RecordSizeCase {
    int32_t recordSize;
    bool writesOffset128;
};

class PrepareRecordSize : public ::testing::TestWithParam<RecordSizeCase> {};

// The record is filled with 0xAB before the call, so a field Prepare leaves alone still reads
// 0xABABABAB and a written one reads 0. recordSize is set after the fill, since Prepare reads it.
TEST_P(PrepareRecordSize, WritesOffset128OnlyForLargerRecords) {
    RecordingHost host;
    HostServices services = host.Services();
    PluginInfo info;
    std::memset(&info, 0xAB, sizeof info);
    info.recordSize = GetParam().recordSize;
    Prepare(&services, &info);

    const uint8_t signature[16] = {0x2A, 0, 0x2A, 0, 0x41, 0, 0x43, 0, 0x45, 0, 0x2A, 0, 0x2A, 0, 0x02, 0x01};
    EXPECT_EQ(0, std::memcmp(info.signatureBlock, signature, 16));
    EXPECT_STREQ("ace|c##", info.typeList);
    EXPECT_EQ(1, info.flagAt124);
    EXPECT_EQ(GetParam().writesOffset128 ? 0 : int32_t(0xABABABAB), info.zeroAt128);
    // The host's bytes stay as they were.
    for (uint8_t byte : info.hostArea20) EXPECT_EQ(0xAB, byte);
    for (uint8_t byte : info.hostArea92) EXPECT_EQ(0xAB, byte);
}

// 128 and 129 pin the limit: the write starts at one above 128. -1 pins a signed comparison, as it
// would pass for a huge size if taken as unsigned.
INSTANTIATE_TEST_SUITE_P(Sizes, PrepareRecordSize,
                         ::testing::Values(RecordSizeCase{128, false}, RecordSizeCase{129, true},
                                           RecordSizeCase{132, true}, RecordSizeCase{-1, false},
                                           RecordSizeCase{0, false}));

} // namespace
