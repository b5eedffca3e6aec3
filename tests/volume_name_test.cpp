// The names of following volumes, through GetNextName.
#include <gtest/gtest.h>

#include <cstring>

#include "acewrite/writer.h"
#include "archive/archive_file.h"
#include "plugin/plugin_state.h"
#include "support/archive_files.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

std::string NextName() {
    char out[ACE_ARCHIVE_PATH_SIZE + 16];
    std::memset(out, 0x7F, sizeof out);
    GetNextName(out);
    for (size_t i = ACE_ARCHIVE_PATH_SIZE; i < sizeof out; ++i) EXPECT_EQ(0x7F, out[i]) << "written beyond 512 bytes";
    return std::string(out, strnlen(out, ACE_ARCHIVE_PATH_SIZE));
}

struct NameCase {
    std::string before;
    std::string after;
};

class NextVolume : public ::testing::TestWithParam<NameCase> {};

TEST_P(NextVolume, Name) {
    ASSERT_TRUE(StoreArchivePath(g_plugin.archivePath, GetParam().before.c_str()));
    EXPECT_EQ(GetParam().after, NextName());
    EXPECT_EQ(GetParam().after, std::string(g_plugin.archivePath));
}

INSTANTIATE_TEST_SUITE_P(
    Rule, NextVolume,
    ::testing::Values(NameCase{"a.ACE", "a.C00"}, NameCase{"a.EXE", "a.C00"}, NameCase{"a.ace", "a.C00"},
                      NameCase{"a.C00", "a.C01"}, NameCase{"a.c05", "a.C06"}, NameCase{"a.C98", "a.C99"},
                      NameCase{"a.C99", "a.100"}, NameCase{"a.100", "a.101"}, NameCase{"a.599", "a.600"},
                      NameCase{"a.998", "a.999"}, NameCase{"dir\\set.ace", "dir\\set.C00"},
                      NameCase{"x.y/set.C41", "x.y/set.C42"},
                      // Only the first three characters after the '.' are replaced.
                      NameCase{"a.acex", "a.C00x"}, NameCase{"a.C05.bak", "a.C05.C00"},
                      // Fewer than three: the name ends after the new ones.
                      NameCase{"a.b", "a.C00"}, NameCase{"a.C0", "a.C00"}, NameCase{"a.5", "a.500"},
                      NameCase{"a.12", "a.100"}, NameCase{"a.x5", "a.C00"}, NameCase{"a.15", "a.100"},
                      // Characters taken as signed 8-bit values.
                      NameCase{"a.\xFF\xFF\xFF", "a.C00"}, NameCase{"a.9\xC0\xC0", "a.900"},
                      // No '.' in the file name, or one at its end.
                      NameCase{"name", "name.C00"}, NameCase{"dir.x\\name", "dir.x\\name.C00"},
                      NameCase{"dir.x/name", "dir.x/name.C00"}, NameCase{"a.", "a.C00"}, NameCase{"", ".C00"}));

// Names at the end of the 512-byte path: the result stays a terminated
// name within it.
TEST(NextVolumeLong, StaysWithinThePath) {
    const std::string base(507, 'n');
    // 511 bytes and the terminator fill the path: the rule fits as it is.
    ASSERT_TRUE(StoreArchivePath(g_plugin.archivePath, (base + ".ace").c_str()));
    EXPECT_EQ(base + ".C00", NextName());
    EXPECT_FALSE(StoreArchivePath(g_plugin.archivePath, (base + "n.ace").c_str()));

    // No room for the new characters: the name is cut so that ".Cnn" ends
    // at the last byte before the terminator.
    for (const std::string& before : {std::string(511, 'n'), std::string(509, 'n') + ".a", base + "nnn.", base + "n.1"}) {
        ASSERT_TRUE(StoreArchivePath(g_plugin.archivePath, before.c_str()));
        const std::string after = NextName();
        EXPECT_EQ(511u, after.size()) << before;
        EXPECT_EQ(std::string(507, 'n') + ".", after.substr(0, 508)) << before;
    }
}

// Repeated calls walk the set as acewrite names its volumes.
TEST(NextVolumeChain, MatchesTheWriter) {
    ASSERT_TRUE(StoreArchivePath(g_plugin.archivePath, "sets\\backup.ace"));
    for (size_t index = 1; index <= 150; ++index) ASSERT_EQ(acewrite::VolumeName("sets\\backup.ace", index), NextName());
}

// GetNextName changes only the stored name: the listing goes on in the
// volume Open opened.
TEST(NextVolumeDuringListing, ListingStaysInItsVolume) {
    RecordingHost host;
    host.Install();
    TempDir dir;
    acewrite::Archive archive;
    archive.entries.push_back(acewrite::StoredFile("one", {1}));
    archive.entries.push_back(acewrite::StoredFile("two", {2}));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    const std::vector<uint8_t> head = HeadBytes(path);
    ASSERT_EQ(1, Open(path.c_str(), head.data(), static_cast<int32_t>(head.size())));
    ListItem item;
    ListItemDetails details;
    ASSERT_EQ(1, GetListItem(&item, &details));
    EXPECT_EQ(dir.File("a.C00"), NextName());
    EXPECT_EQ(dir.File("a.C01"), NextName());
    ASSERT_EQ(1, GetListItem(&item, &details));
    EXPECT_STREQ("two", item.itemName);
    ArchiveInfo info;
    Close(&info);
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
