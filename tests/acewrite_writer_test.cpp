// acewrite's container writer: header bytes at the format's offsets, the
// derived values and their overrides, and the volume plan.
#include <gtest/gtest.h>

#include "acewrite/crc.h"
#include "acewrite/writer.h"

namespace {

using acewrite::Bytes;

// Low byte first: the bytes 03 20 read as 0x2003. The index is not checked, so a test must assert
// the buffer's size before it reads fields.
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The upper half is widened to uint32_t before the shift; as a promoted int, a half of 0x8000 or
// more would be shifted into the sign bit.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | uint32_t{Get16(b, at + 2)} << 16; }

// Each multi-byte field gets bytes of its own, so a swapped, shifted or wrongly ordered field
// shows up as a mismatch.
TEST(WriterLayout, FileHeaderFieldsAtTheirOffsets) {
    acewrite::Entry entry = acewrite::StoredFile("ab", Bytes{1, 2, 3});
    entry.fileTime = 0x11223344;
    entry.attributes = 0x55667788;
    entry.quality = 4;
    entry.parameters = 0x0A0B;
    entry.reserved = 0x0C0D;
    entry.comment = Bytes{9, 8};
    const Bytes b = acewrite::FileHeaderBytes(entry, 3, acewrite::kFileContinuesInNext);
    // 35 fixed bytes, the name "ab", the comment's 16-bit length and its two bytes: 41 in all.
    ASSERT_EQ(35u + 2 + 2 + 2, b.size());
    // The size field leaves out the CRC and itself, the first four bytes, so it holds 37 here. The
    // CRC covers that same range and keeps its low 16 bits.
    EXPECT_EQ(b.size() - 4, Get16(b, 2));
    EXPECT_EQ(acewrite::ArchiveCrc(b.data() + 4, b.size() - 4) & 0xFFFF, Get16(b, 0));
    EXPECT_EQ(1, b[4]);
    EXPECT_EQ(0x2003, Get16(b, 5)); // skip count, comment, continues
    EXPECT_EQ(3u, Get32(b, 7));
    EXPECT_EQ(3u, Get32(b, 11));
    EXPECT_EQ(0x11223344u, Get32(b, 15));
    EXPECT_EQ(0x55667788u, Get32(b, 19));
    EXPECT_EQ(acewrite::ArchiveCrc(Bytes{1, 2, 3}.data(), 3), Get32(b, 23));
    EXPECT_EQ(0, b[27]);
    EXPECT_EQ(4, b[28]);
    EXPECT_EQ(0x0A0B, Get16(b, 29));
    EXPECT_EQ(0x0C0D, Get16(b, 31));
    // The name's length ends the fixed part. The comment's length follows the name, so its offset
    // moves with it: 35 + 2 = 37.
    EXPECT_EQ(2, Get16(b, 33));
    EXPECT_EQ('a', b[35]);
    EXPECT_EQ('b', b[36]);
    EXPECT_EQ(2, Get16(b, 37));
    EXPECT_EQ(9, b[39]);
}

TEST(WriterLayout, ArchiveHeaderFieldsAtTheirOffsets) {
    acewrite::ArchiveHeader header;
    header.flags = acewrite::kArchiveSolid;
    header.versionToExtract = 25;
    header.versionCreated = 26;
    header.hostOs = 11;
    header.created = 0x01020304;
    header.reserved1 = 0x0506;
    header.reserved2 = 0x0708;
    header.reserved3 = 0x090A0B0C;
    header.av = Bytes{'A', 'V'};
    header.comment = Bytes{7, 7, 7};
    const Bytes b = acewrite::ArchiveHeaderBytes(header, 3, true);
    ASSERT_EQ(31u + 2 + 2 + 3, b.size());
    EXPECT_EQ(0, b[4]);
    // 0x8000 comes from header.flags; the writer adds 0x0800 for the volume argument and 0x0002
    // for the comment. The av bytes add no flag.
    EXPECT_EQ(0x8802, Get16(b, 5));
    EXPECT_EQ("**ACE**", std::string(b.begin() + 7, b.begin() + 14));
    EXPECT_EQ(25, b[14]);
    EXPECT_EQ(26, b[15]);
    EXPECT_EQ(11, b[16]);
    EXPECT_EQ(3, b[17]);
    EXPECT_EQ(0x01020304u, Get32(b, 18));
    EXPECT_EQ(0x0506, Get16(b, 22));
    EXPECT_EQ(0x0708, Get16(b, 24));
    EXPECT_EQ(0x090A0B0Cu, Get32(b, 26));
    EXPECT_EQ(2, b[30]);
    EXPECT_EQ('A', b[31]);
    // This offset depends on av: its length is at 30, its two bytes at 31 and 32.
    EXPECT_EQ(3, Get16(b, 33));
    EXPECT_EQ(7, b[35]);
}

TEST(WriterOverrides, ReplaceTheDerivedValues) {
    acewrite::Entry entry = acewrite::StoredFile("name", Bytes(10, 'x'));
    entry.exactFlags = 0x4000;
    entry.packedSize = 77;
    entry.unpackedSize = 88;
    entry.crc32 = 0xDEADBEEF;
    entry.nameLength = 999;
    entry.padding = 5;
    entry.overrides.headSize = 3;
    const Bytes b = acewrite::FileHeaderBytes(entry, 10, 0);
    // Overrides change only what the fields say. The buffer still has the real four name bytes and
    // five of padding, though the header claims a size of 3 and a name of 999.
    EXPECT_EQ(35u + 4 + 5, b.size());
    EXPECT_EQ(3, Get16(b, 2));
    // exactFlags replaces the whole field, so even the 0x0001 of an ordinary entry is gone.
    EXPECT_EQ(0x4000, Get16(b, 5));
    EXPECT_EQ(77u, Get32(b, 7));
    EXPECT_EQ(88u, Get32(b, 11));
    EXPECT_EQ(0xDEADBEEFu, Get32(b, 23));
    EXPECT_EQ(999, Get16(b, 33));

    acewrite::Entry damaged = acewrite::StoredFile("n", {});
    const uint16_t good = Get16(acewrite::FileHeaderBytes(damaged, 0, 0), 0);
    damaged.overrides.damageCrc = true;
    // Damage flips the lowest bit, so the result differs from the good CRC whatever that is.
    EXPECT_EQ(good ^ 1, Get16(acewrite::FileHeaderBytes(damaged, 0, 0), 0));
    // damageCrc is still set here: an explicit CRC wins and is written unflipped.
    damaged.overrides.headCrc = 0x1234;
    EXPECT_EQ(0x1234, Get16(acewrite::FileHeaderBytes(damaged, 0, 0), 0));
}

// With a volume limit, no volume holds more packed bytes than the limit,
// the parts join up, and the continuation flags mark each part.
TEST(WriterVolumes, SplitByTheLimit) {
    acewrite::Archive archive;
    archive.entries.push_back(acewrite::StoredFile("a", Bytes(2500, 'a')));
    archive.entries.push_back(acewrite::StoredFile("b", Bytes(100, 'b')));
    archive.entries.push_back(acewrite::Directory("d"));
    archive.volumeDataLimit = 1000;
    const std::vector<Bytes> volumes = acewrite::BuildVolumes(archive);
    ASSERT_EQ(3u, volumes.size());
    // One length serves all volumes, as the volume number is a single byte in the header.
    const size_t archiveHeader = acewrite::ArchiveHeaderBytes(archive.header, 0, true).size();
    struct Part {
        std::string name;
        uint32_t packed;
        uint16_t flags;
    };
    // 0x2000 marks a part that goes on, 0x1000 one continued from before, so the middle part has
    // both. The last 500 bytes of "a" leave room for "b" and the empty "d".
    const std::vector<std::vector<Part>> expected = {
        {{"a", 1000, 0x2001}}, {{"a", 1000, 0x3001}}, {{"a", 500, 0x1001}, {"b", 100, 0x0001}, {"d", 0, 0x0001}}};
    for (size_t v = 0; v < volumes.size(); ++v) {
        const Bytes& volume = volumes[v];
        EXPECT_EQ(0x0800, Get16(volume, 5) & 0x0800);
        EXPECT_EQ(v, volume[17]);
        size_t at = archiveHeader;
        for (const Part& part : expected[v]) {
            // This must stop the test: the reads below would run past the end.
            ASSERT_LE(at + 35, volume.size());
            EXPECT_EQ(part.flags, Get16(volume, at + 5));
            EXPECT_EQ(part.packed, Get32(volume, at + 7));
            EXPECT_EQ(part.name, std::string(volume.begin() + static_cast<ptrdiff_t>(at + 35),
                                             volume.begin() + static_cast<ptrdiff_t>(at + 35 + Get16(volume, at + 33))));
            // For the first part of "a" the size field is 32, so the step is 4 + 32 + 1000 = 1036.
            at += 4 + Get16(volume, at + 2) + part.packed;
        }
        // Ending exactly here shows that no block or stray byte follows the expected parts.
        EXPECT_EQ(volume.size(), at);
    }
    // Build returns a single file, so an archive split into three volumes is refused.
    EXPECT_THROW(acewrite::Build(archive), std::invalid_argument);
}

TEST(WriterVolumes, Names) {
    EXPECT_EQ("set.ace", acewrite::VolumeName("set.ace", 0));
    EXPECT_EQ("set.C00", acewrite::VolumeName("set.ace", 1));
    EXPECT_EQ("set.C99", acewrite::VolumeName("set.ace", 100));
    // Past C99 the number takes all three places and the C goes.
    EXPECT_EQ("set.100", acewrite::VolumeName("set.ace", 101));
    // A dot in a directory name starts no extension.
    EXPECT_EQ("d.x/set.C00", acewrite::VolumeName("d.x/set", 1));
    // At most three characters after the dot are replaced; the rest stay.
    EXPECT_EQ("set.C00ab", acewrite::VolumeName("set.aceab", 1));
    EXPECT_EQ("set.C00", acewrite::VolumeName("set.a", 1));
}

TEST(WriterBlocks, OtherBlocksAndStubs) {
    acewrite::Archive archive;
    archive.stub = Bytes(10, 'S');
    archive.entries.push_back(acewrite::OtherBlock(5, 0x0100, {1, 2}, {3, 3, 3}));
    const Bytes b = acewrite::Build(archive);
    const size_t at = 10 + acewrite::ArchiveHeaderBytes(archive.header, 0, false).size();
    EXPECT_EQ(Bytes(10, 'S'), Bytes(b.begin(), b.begin() + 10));
    // Type 1, flags 2, data size 4 and extra bytes 2 make 9; the three data bytes are not counted.
    EXPECT_EQ(9, Get16(b, at + 2));
    EXPECT_EQ(5, b[at + 4]);
    // 0x0001 is added to the given flags, as the block carries a data size.
    EXPECT_EQ(0x0101, Get16(b, at + 5));
    EXPECT_EQ(3u, Get32(b, at + 7));
    EXPECT_EQ((Bytes{1, 2, 3, 3, 3}), Bytes(b.begin() + static_cast<ptrdiff_t>(at + 11), b.end()));
}

} // namespace
