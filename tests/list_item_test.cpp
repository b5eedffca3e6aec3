// GetListItem: how each file header fills ListItem and ListItemDetails,
// which bytes stay the host's, and what a listing covers.
#include <gtest/gtest.h>

#include <cstring>

#include "support/archive_files.h"
#include "support/dos_time.h"
#include "support/listing.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;
using acewrite::Entry;

// Not zero, so that a byte the library left alone can be told from a zero it wrote.
constexpr uint8_t kHostFill = 0xAB;

// The FILETIME of a local time.
uint64_t ExpectedFileTime(int year, int month, int day, int hour, int minute, int second) {
    // A FILETIME counts 100 ns ticks from 1601, and 11644473600 is the number of seconds from
    // there to 1970. A time of 0 thus becomes 116444736000000000. The sum is made in signed 64
    // bits before the conversion to unsigned.
    const int64_t utc = static_cast<int64_t>(LocalTime(year, month, day, hour, minute, second));
    return static_cast<uint64_t>(utc + 11644473600) * 10000000u;
}

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t ItemTime(const ListItem& item) { return uint64_t{item.itemTimeHigh} << 32 | item.itemTimeLow; }

// Every test has to end with an archive open, because TearDown closes one unconditionally. Tests
// that list through ListArchive or close archives themselves therefore finish with one more
// OpenAndReadFirst.
class ListItemTest : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    // Opens the archive and reads one item into records filled with
    // kHostFill, as a host that does not clear them would pass them.
    int32_t OpenAndReadFirst(const Archive& archive) {
        const std::string path = WriteArchiveFile(dir, "a.ace", archive);
        const Bytes head = HeadBytes(path);
        // EXPECT and not ASSERT: ASSERT_NE returns without a value, which a function returning
        // int32_t does not allow. After a failed Open the read below still runs.
        EXPECT_NE(0, Open(path.c_str(), head.data(), static_cast<int32_t>(head.size())));
        return ReadNext();
    }
    // Both records are filled again before each read, so a value left from the previous item
    // cannot pass for one written now.
    int32_t ReadNext() {
        std::memset(&item, kHostFill, sizeof item);
        std::memset(&details, kHostFill, sizeof details);
        return GetListItem(&item, &details);
    }
    void TearDown() override {
        ArchiveInfo info;
        Close(&info);
    }

    RecordingHost host;
    TempDir dir;
    // Neither record holds anything defined until ReadNext has filled it.
    ListItem item;
    ListItemDetails details;
};

TEST_F(ListItemTest, EveryFieldOfBothRecords) {
    Archive archive;
    archive.header.versionToExtract = 20;
    archive.header.hostOs = 3;
    Entry entry = acewrite::StoredFile("dir\\sub\\file.txt", Bytes(300, 'x'));
    entry.attributes = 0x21;
    entry.fileTime = DosTime(2021, 3, 4, 5, 6, 8);
    entry.packedSize = 300;
    // Deliberately unlike the 300 bytes stored, and with its top bit set: the listing has to take
    // the size from the header and keep it as an unsigned 32-bit number.
    entry.unpackedSize = 0x89ABCDEFu;
    entry.flags = acewrite::kFileEncrypted;
    archive.entries.push_back(entry);
    ASSERT_EQ(1, OpenAndReadFirst(archive));

    EXPECT_STREQ("dir\\sub\\file.txt", item.itemName);
    // sizeof counts the terminator, so the loop starts at the first byte after it and shows that
    // nothing behind the string was touched.
    for (size_t i = sizeof "dir\\sub\\file.txt"; i < ACE_ITEM_NAME_SIZE; ++i)
        ASSERT_EQ(kHostFill, static_cast<uint8_t>(item.itemName[i])) << i;
    // The unary plus hands the macro a temporary instead of a reference to the record's field, and
    // promotes the uint8_t fields below to int, so that a failure prints them as numbers.
    EXPECT_EQ(0x89ABCDEFu, +item.itemSize);
    EXPECT_EQ(300u, +item.itemPackedSize);
    EXPECT_EQ(0x21u, +item.itemAttributes);
    EXPECT_EQ(ExpectedFileTime(2021, 3, 4, 5, 6, 8), ItemTime(item));
    for (uint8_t byte : item.hostArea1108) EXPECT_EQ(kHostFill, byte);
    for (uint8_t byte : item.hostArea1116) EXPECT_EQ(kHostFill, byte);
    for (uint8_t byte : item.hostArea1132) EXPECT_EQ(kHostFill, byte);

    EXPECT_STREQ("Unix", details.hostName);
    for (size_t i = sizeof "Unix"; i < sizeof details.hostName; ++i)
        ASSERT_EQ(kHostFill, static_cast<uint8_t>(details.hostName[i])) << i;
    EXPECT_EQ(1, +details.encrypted);
    EXPECT_EQ(1024, +details.constant1024);
    // versionToExtract 20 splits into 2 and 0: 2 * 256 + 0 = 512.
    EXPECT_EQ(512, +details.versionNeeded);
    EXPECT_EQ(0, +details.continuedFromPrevious);
    EXPECT_EQ(0, +details.continuesInNext);
    EXPECT_TRUE(host.Reports().empty());
}

// A flags word for the file header and the three fields expected from it. Among the cases 0x4000
// alone sets encrypted, 0x1000 continuedFromPrevious and 0x2000 continuesInNext.
struct FlagsCase {
    uint16_t flags;
    int32_t encrypted;
    uint8_t continuedFromPrevious;
    uint8_t continuesInNext;
};

class ItemFlags : public ListItemTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(ItemFlags, ComeFromTheFileHeader) {
    Archive archive;
    // The archive's own flags have the same bits with other meanings.
    archive.header.flags = acewrite::kArchiveAuthenticity | acewrite::kArchiveRecovery | acewrite::kArchiveLocked;
    Entry entry = acewrite::StoredFile("f", Bytes{1, 2, 3});
    entry.exactFlags = GetParam().flags;
    archive.entries.push_back(entry);
    ASSERT_EQ(1, OpenAndReadFirst(archive));
    EXPECT_EQ(GetParam().encrypted, +details.encrypted);
    EXPECT_EQ(GetParam().continuedFromPrevious, +details.continuedFromPrevious);
    EXPECT_EQ(GetParam().continuesInNext, +details.continuesInNext);
}

// The last two cases bracket the three bits: 0xFFFF sets them along with all others, and 0x8FFF
// clears just those three, so no other bit may leak into the fields.
INSTANTIATE_TEST_SUITE_P(Flags, ItemFlags,
                         ::testing::Values(FlagsCase{0x0001, 0, 0, 0}, FlagsCase{0x4001, 1, 0, 0},
                                           FlagsCase{0x1001, 0, 1, 0}, FlagsCase{0x2001, 0, 0, 1},
                                           FlagsCase{0xFFFF, 1, 1, 1}, FlagsCase{0x8FFF, 0, 0, 0}));

// The header's byte is split by ten: 25 gives 2 * 256 + 5 = 517, 9 has no major part and stays 9,
// and 255, the largest byte, gives 25 * 256 + 5.
struct VersionCase {
    uint8_t versionToExtract;
    int32_t versionNeeded;
};

class VersionNeeded : public ListItemTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionNeeded, MajorInBitsEightAndUpMinorBelow) {
    Archive archive;
    archive.header.versionToExtract = GetParam().versionToExtract;
    archive.entries.push_back(acewrite::StoredFile("a", {}));
    archive.entries.push_back(acewrite::StoredFile("b", {}));
    ASSERT_EQ(1, OpenAndReadFirst(archive));
    EXPECT_EQ(GetParam().versionNeeded, +details.versionNeeded);
    // A property of the archive: every item carries it.
    ASSERT_EQ(1, ReadNext());
    EXPECT_EQ(GetParam().versionNeeded, +details.versionNeeded);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionNeeded,
                         ::testing::Values(VersionCase{0, 0}, VersionCase{9, 9}, VersionCase{10, 0x0100},
                                           VersionCase{20, 512}, VersionCase{25, 517},
                                           VersionCase{255, 25 * 256 + 5}));

// The position in names is the header's host byte, so the order of the table matters. All 256
// values are tried, and those from 12 on have no name.
TEST_F(ListItemTest, HostNames) {
    const char* const names[] = {"MS-DOS", "OS/2",   "Win32",    "Unix",  "Mac-OS",  "Win NT",
                                 "Primos", "Apple GS", "Atari", "VAX VMS", "Amiga", "Next"};
    for (int hostOs = 0; hostOs < 256; ++hostOs) {
        Archive archive;
        archive.header.hostOs = static_cast<uint8_t>(hostOs);
        archive.entries.push_back(acewrite::StoredFile("a", {}));
        ASSERT_EQ(1, OpenAndReadFirst(archive)) << hostOs;
        if (hostOs < 12) {
            EXPECT_STREQ(names[hostOs], details.hostName);
        } else {
            // Left as the host filled it, while the other fields are written.
            for (char ch : details.hostName) ASSERT_EQ(kHostFill, static_cast<uint8_t>(ch)) << hostOs;
            EXPECT_EQ(1024, +details.constant1024);
            EXPECT_STREQ("a", item.itemName);
        }
        // Each pass closes its own archive before the next one is written under the same name and
        // opened.
        ArchiveInfo info;
        Close(&info);
    }
    Archive last;
    last.entries.push_back(acewrite::StoredFile("a", {}));
    ASSERT_EQ(1, OpenAndReadFirst(last)); // for TearDown's Close
}

// itemName receives exactly nameLength + 1 bytes.
struct NameCase {
    // Also becomes the test's name, once the function at the end of the instantiation has replaced
    // what a name may not contain.
    const char* what;
    std::string stored;
    // Left empty, the cases expect the stored name's own length; a number puts a length in the
    // header that may disagree with the name.
    std::optional<uint16_t> nameLength;
    // Zero bytes that follow the name in the header, which a longer nameLength can reach into.
    size_t padding;
    std::string expected;
    // Counts the terminator and any zeros after an inner one, so it can exceed expected.size() +
    // 1.
    size_t written; // bytes of itemName written
};

class ItemName : public ListItemTest, public ::testing::WithParamInterface<NameCase> {};

// itemName is checked in three stretches: the text, zeros up to written, then the host's fill to
// the end. For "inner zero" the text is bytes 0 and 1, the zeros are bytes 2 to 5, and the fill
// starts at byte 6.
TEST_P(ItemName, IsWrittenExactly) {
    const NameCase& c = GetParam();
    Archive archive;
    Entry entry = acewrite::StoredFile(c.stored, {});
    entry.nameLength = c.nameLength;
    entry.padding = c.padding;
    archive.entries.push_back(entry);
    ASSERT_EQ(1, OpenAndReadFirst(archive));
    EXPECT_EQ(c.expected, std::string(item.itemName));
    for (size_t i = c.expected.size(); i < c.written; ++i) ASSERT_EQ(0, item.itemName[i]) << i;
    for (size_t i = c.written; i < ACE_ITEM_NAME_SIZE; ++i)
        ASSERT_EQ(kHostFill, static_cast<uint8_t>(item.itemName[i])) << i;
    EXPECT_TRUE(host.Reports().empty());
}

// "\x81" and "ber" are separate literals because b and e are hex digits and would be taken into
// the escape. The std::string with an explicit length 5 keeps the bytes behind the inner zero,
// which a plain literal would lose. The long names meet the limit of 1104 bytes, 1103 and a
// terminator.
INSTANTIATE_TEST_SUITE_P(
    Names, ItemName,
    ::testing::Values(NameCase{"plain", "a\\b\\c.txt", {}, 0, "a\\b\\c.txt", 10},
                      NameCase{"empty", "", {}, 0, "", 1}, NameCase{"slashes", "a/b/c", {}, 0, "a/b/c", 6},
                      // A zero byte in the stored name ends the string; zeros fill up to nameLength.
                      NameCase{"inner zero", std::string("ab\0cd", 5), {}, 0, "ab", 6},
                      // OEM 437 to ANSI 1252: 0x81 is u with diaeresis in both worlds' terms.
                      NameCase{"converted", "\x81" "ber", {}, 0, "\xFC" "ber", 5},
                      NameCase{"shorter length", "abcdef", 3, 0, "abc", 4},
                      // Longer than the name: the following held bytes (here padding zeros) belong to it.
                      NameCase{"longer length", "abc", 10, 20, "abc", 11},
                      // Beyond the held bytes: cut at their end.
                      NameCase{"length 65535", "abc", 65535, 0, "abc", 4},
                      NameCase{"1103 bytes fit", std::string(1103, 'n'), {}, 0, std::string(1103, 'n'), 1104},
                      // 1104 bytes and more do not fit with the terminator: cut to 1103.
                      NameCase{"1104 bytes are cut", std::string(1104, 'n'), {}, 0, std::string(1103, 'n'), 1104},
                      NameCase{"2500 bytes, not all held", std::string(2500, 'n'), {}, 0, std::string(1103, 'n'),
                               1104}),
    [](const auto& test) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so two values of what must not differ in punctuation alone. "inner zero" becomes
        // "inner_zero".
        std::string name = test.param.what;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A stored time that is no valid MS-DOS date and time lists as 0.
TEST_F(ListItemTest, ItemTimes) {
    struct Case {
        uint32_t fileTime;
        uint64_t expected;
    };
    // MS-DOS times count seconds in steps of two, hence the even seconds. 0xFFFFFFFF breaks
    // several limits at once, with month 15 and hour 31 among its fields.
    const Case cases[] = {
        {DosTime(1980, 1, 1, 0, 0, 0), ExpectedFileTime(1980, 1, 1, 0, 0, 0)},
        {DosTime(2037, 12, 31, 23, 59, 58), ExpectedFileTime(2037, 12, 31, 23, 59, 58)},
        {DosTime(2024, 2, 29, 12, 0, 0), ExpectedFileTime(2024, 2, 29, 12, 0, 0)},
        {DosTime(2020, 13, 1, 0, 0, 0), 0}, // month 13
        {DosTime(2020, 0, 1, 0, 0, 0), 0},  // month 0
        {DosTime(2020, 1, 0, 0, 0, 0), 0},  // day 0
        {DosTime(2020, 1, 1, 24, 0, 0), 0}, // hour 24
        {0xFFFFFFFFu, 0},
    };
    Archive archive;
    // One entry for each case, in the table's order, so that item i can be compared with case i
    // below.
    for (const Case& c : cases) {
        archive.entries.push_back(acewrite::StoredFile("t", {}));
        archive.entries.back().fileTime = c.fileTime;
    }
    const std::string path = WriteArchiveFile(dir, "times.ace", archive);
    const Listing listing = ListArchive(path);
    // An ASSERT, since the loop after it indexes items by the table's size.
    ASSERT_EQ(std::size(cases), listing.items.size());
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].expected, ItemTime(listing.items[i])) << std::hex << cases[i].fileTime;
    // The last DOS date is beyond a 32-bit time_t but no problem for a FILETIME.
    Archive last;
    last.entries.push_back(acewrite::StoredFile("t", {}));
    last.entries.back().fileTime = DosTime(2107, 12, 31, 23, 59, 58);
    ASSERT_EQ(1, OpenAndReadFirst(last));
    // A lower bound, not an exact time: 2107 is 70 years after 2037, and 69 years of 365 days stay
    // below that whatever the leap days add. The ull matters, as 69 * 365 * 86400 = 2175984000
    // does not fit a 32-bit int.
    EXPECT_GT(ItemTime(item), ExpectedFileTime(2037, 12, 31, 23, 59, 58) + 69 * 365 * 86400ull * 10000000u);
}

// Directories, blocks of other types and empty files, in order.
TEST_F(ListItemTest, EntriesInOrderPassingOtherBlocks) {
    Archive archive;
    archive.entries.push_back(acewrite::Directory("dir"));
    // This block carries 100 bytes of data and the other one below carries none; both must be
    // passed over without an item or a report, leaving three items from five blocks.
    archive.entries.push_back(acewrite::OtherBlock(2, 0, {9, 9, 9}, Bytes(100, 'r')));
    archive.entries.push_back(acewrite::StoredFile("dir\\empty", {}));
    archive.entries.push_back(acewrite::OtherBlock(7, 0, {}));
    archive.entries.push_back(acewrite::StoredFile("dir\\data", Bytes(5000, 'd')));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    const Listing listing = ListArchive(path);
    ASSERT_EQ((std::vector<std::string>{"dir", "dir\\empty", "dir\\data"}), ItemNames(listing));
    // 0x10 is the MS-DOS directory attribute.
    EXPECT_EQ(0x10u, +listing.items[0].itemAttributes);
    EXPECT_EQ(0u, +listing.items[1].itemSize);
    EXPECT_EQ(5000u, +listing.items[2].itemPackedSize);
    EXPECT_TRUE(host.Reports().empty());
    ASSERT_EQ(1, OpenAndReadFirst(archive));
}

// The listing covers the volume Open opened: the entry that continues is
// listed with its part in this volume, and no next volume is asked for.
TEST_F(ListItemTest, MultiVolumeListsTheFirstVolume) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("first", Bytes(100, 'a')));
    archive.entries.push_back(acewrite::StoredFile("split", Bytes(1000, 'b')));
    // Offsets into the packed data, not sizes: cuts at 300 and 700 make parts of 300, 400 and 300
    // bytes, one in each of three volumes.
    archive.entries.back().splits = {300, 700};
    archive.entries.push_back(acewrite::StoredFile("later", Bytes(10, 'c')));
    const std::vector<std::string> volumes = acewrite::WriteArchive(dir.File("set.ace"), archive);
    ASSERT_EQ(3u, volumes.size());

    const Listing listing = ListArchive(volumes[0]);
    // Open tells a multi-volume archive apart by returning 2; the other tests only need a result
    // that is not 0.
    EXPECT_EQ(2, listing.openResult);
    EXPECT_EQ(1, +listing.info.multiVolume);
    // "later" is absent because its header lies in the third volume.
    ASSERT_EQ((std::vector<std::string>{"first", "split"}), ItemNames(listing));
    EXPECT_EQ(300u, +listing.items[1].itemPackedSize);
    // The unpacked size stays that of the whole file, although just 300 packed bytes are in this
    // volume.
    EXPECT_EQ(1000u, +listing.items[1].itemSize);
    EXPECT_EQ(0, +listing.details[1].continuedFromPrevious);
    EXPECT_EQ(1, +listing.details[1].continuesInNext);

    // A volume from the middle of the set can be opened by itself; its one item has both
    // continuation fields set.
    const Listing middle = ListArchive(volumes[1]);
    ASSERT_EQ((std::vector<std::string>{"split"}), ItemNames(middle));
    EXPECT_EQ(400u, +middle.items[0].itemPackedSize);
    EXPECT_EQ(1, +middle.details[0].continuedFromPrevious);
    EXPECT_EQ(1, +middle.details[0].continuesInNext);

    const Listing last = ListArchive(volumes[2]);
    ASSERT_EQ((std::vector<std::string>{"split", "later"}), ItemNames(last));
    EXPECT_EQ(1, +last.details[0].continuedFromPrevious);
    EXPECT_EQ(0, +last.details[0].continuesInNext);
    // Checked after all three listings, so it covers the two that end in the middle of an entry as
    // well as the last.
    EXPECT_TRUE(host.Calls("RequestNextVolume").empty());
    ASSERT_EQ(1, OpenAndReadFirst(archive));
}

TEST_F(ListItemTest, ThousandEntries) {
    Archive archive;
    for (int i = 0; i < 1000; ++i) {
        // Sizes run from 0 to 36 and start over, so empty entries recur among the others and the
        // distance from one header to the next keeps changing.
        archive.entries.push_back(acewrite::StoredFile("dir\\file" + std::to_string(i), Bytes(i % 37, 'z')));
        // The entry's own number, which shows a skipped or repeated header even where sizes agree.
        archive.entries.back().attributes = static_cast<uint32_t>(i);
    }
    const std::string path = WriteArchiveFile(dir, "many.ace", archive);
    const Listing listing = ListArchive(path);
    ASSERT_EQ(1000u, listing.items.size());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ("dir\\file" + std::to_string(i), listing.items[i].itemName);
        ASSERT_EQ(static_cast<uint32_t>(i % 37), +listing.items[i].itemSize);
        ASSERT_EQ(static_cast<uint32_t>(i), +listing.items[i].itemAttributes);
    }
    EXPECT_TRUE(host.Reports().empty());
    ASSERT_EQ(1, OpenAndReadFirst(archive));
}

} // namespace
