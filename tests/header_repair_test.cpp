// The fuzz mutation's header repair: what it writes must be what the writer
// writes, or the archive targets fuzz the header check instead of what lies
// behind it. Valid archives come back byte for byte; damaged check values,
// edited fields and edited stored data come back as the writer writes the
// edited archive; the rest (compressed data, entries across volumes, cut
// headers) is left alone.
#include "header_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "acewrite/crc.h"
#include "acewrite/writer.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;
using acewrite::CompressedFile;
using acewrite::StoredFile;

Bytes Text(size_t size, char first) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(first + i % 23);
    return bytes;
}

Bytes Repaired(Bytes bytes, bool entryCrc) {
    RepairArchive(bytes.data(), bytes.size(), entryCrc);
    return bytes;
}

// Every kind of block and header the walk must step over: a stub before the
// archive, an archive comment, stored and compressed files, a directory, an
// empty file, another block with data, a padded header, a file comment.
Archive Mixed() {
    Archive archive;
    archive.stub = Text(300, 'S');
    archive.header.commentText = "archive comment";
    acewrite::Entry padded = StoredFile("padded", Text(50, 'p'));
    padded.padding = 2500;
    acewrite::Entry commented = StoredFile("commented", Text(40, 'c'));
    commented.comment = Bytes(12, 0x5A);
    archive.entries = {acewrite::Directory("dir"),
                       StoredFile("dir\\stored.txt", Text(700, 'a')),
                       CompressedFile("packed.txt", Text(3000, 'b')),
                       StoredFile("empty", {}),
                       acewrite::OtherBlock(2, 1, Bytes(5, 1), Bytes(9, 2)),
                       padded,
                       commented};
    return archive;
}

Archive Solid() {
    Archive archive = Mixed();
    archive.stub.clear();
    archive.header.flags = acewrite::kArchiveSolid;
    return archive;
}

// A compressed and a stored entry, both split over volumes.
Archive Volumes() {
    Archive archive;
    archive.volumeDataLimit = 900;
    archive.entries = {CompressedFile("long.txt", Text(6000, 'l')), StoredFile("split.txt", Text(1500, 's')),
                       StoredFile("last", Text(30, 'z'))};
    return archive;
}

struct Case {
    const char* name;
    std::function<Archive()> archive;
};

const Case kArchives[] = {{"mixed", Mixed}, {"solid", Solid}, {"volumes", Volumes}};

TEST(HeaderRepair, ValidArchivesComeBackUnchanged) {
    for (const Case& c : kArchives)
        for (const Bytes& volume : acewrite::BuildVolumes(c.archive()))
            for (bool entryCrc : {false, true}) EXPECT_EQ(Repaired(volume, entryCrc), volume) << c.name;
}

// Each header's check value damaged in turn (the writer flips its low bit),
// in every volume of every archive: the repair gives the undamaged bytes.
TEST(HeaderRepair, DamagedCheckValuesAreRepaired) {
    for (const Case& c : kArchives) {
        const std::vector<Bytes> sound = acewrite::BuildVolumes(c.archive());
        const Archive base = c.archive();
        for (size_t header = 0; header <= base.entries.size(); ++header) {
            Archive damaged = base;
            (header == 0 ? damaged.header.overrides : damaged.entries[header - 1].overrides).damageCrc = true;
            const std::vector<Bytes> volumes = acewrite::BuildVolumes(damaged);
            ASSERT_EQ(volumes.size(), sound.size());
            for (size_t v = 0; v < volumes.size(); ++v)
                EXPECT_EQ(Repaired(volumes[v], false), sound[v]) << c.name << ", header " << header << ", volume " << v;
        }
    }
}

// The bytes of `from` replaced by those of `to` at their only place in bytes.
Bytes Edited(Bytes bytes, const Bytes& from, const Bytes& to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    EXPECT_EQ(std::search(at + 1, bytes.end(), from.begin(), from.end()), bytes.end()) << "not unique";
    std::copy(to.begin(), to.end(), at);
    return bytes;
}

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What a mutation does: a field or stored data edited in place. The repair
// gives the archive the writer writes with that edit; the entry CRC follows
// the edited data only when asked.
TEST(HeaderRepair, EditedArchivesGetTheWritersValues) {
    struct Edit {
        const char* what;
        size_t entry; // in Mixed().entries
        bool data;    // the entry's data edited, else its name
        Bytes to;
    };
    const Edit edits[] = {
        {"name", 1, false, Of("dir\\sTored.txt")},
        {"stored data", 1, true, Text(700, 'A')},
        {"data after a padded header", 5, true, Text(50, 'P')},
        {"data of an entry with a comment", 6, true, Text(40, 'C')},
    };
    const Archive original = Mixed();
    const Bytes sound = acewrite::Build(original);
    for (const Edit& e : edits) {
        const acewrite::Entry& entry = original.entries[e.entry];
        Archive edited = original;
        if (e.data)
            edited.entries[e.entry].data = e.to;
        else
            edited.entries[e.entry].name.assign(e.to.begin(), e.to.end());
        const Bytes mutated = Edited(sound, e.data ? entry.data : Of(entry.name), e.to);
        EXPECT_EQ(Repaired(mutated, true), acewrite::Build(edited)) << e.what;
        edited.entries[e.entry].crc32 = acewrite::ArchiveCrc(entry.data.data(), entry.data.size());
        EXPECT_EQ(Repaired(mutated, false), acewrite::Build(edited)) << e.what << ", CRC kept";
    }
}

// Entry CRCs the repair cannot know stay as they are, with the header's
// check value made to match them: compressed data (its CRC would need a
// decode) and a stored entry split over volumes (its CRC covers all parts).
TEST(HeaderRepair, LeavesCrcsItCannotCompute) {
    struct Wrong {
        const char* what;
        std::function<Archive()> archive;
        size_t entry;
    };
    const Wrong cases[] = {{"compressed", Mixed, 2}, {"split stored", Volumes, 1}};
    for (const Wrong& c : cases) {
        Archive wrong = c.archive();
        wrong.entries[c.entry].crc32 = 0x12345678u;
        const std::vector<Bytes> expected = acewrite::BuildVolumes(wrong);
        wrong.entries[c.entry].overrides.damageCrc = true;
        const std::vector<Bytes> damaged = acewrite::BuildVolumes(wrong);
        ASSERT_EQ(damaged.size(), expected.size());
        for (size_t v = 0; v < damaged.size(); ++v) EXPECT_EQ(Repaired(damaged[v], true), expected[v]) << c.what;
    }
}

// Cut anywhere, an archive keeps every byte: the headers held whole are
// right already, and the one cut short is not touched (nor read past the
// end, which the sanitizer build sees). Entry CRCs are left out: a stored
// entry cut short gets the CRC of what is left, on purpose.
TEST(HeaderRepair, CutArchivesKeepTheirBytes) {
    const Bytes sound = acewrite::Build(Solid());
    for (size_t cut = 0; cut < sound.size(); ++cut) {
        const Bytes part(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(cut));
        ASSERT_EQ(Repaired(part, false), part) << "cut at " << cut;
    }
}

} // namespace
