// Multi-volume sets: an entry is followed into the volumes after it, the
// walk goes on in the volume where it ended, and a volume that is declined,
// missing or damaged ends the entry as the host can see.
#include "extract_fixture.h"

#include "acewrite/crc.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::StoredFile;

// before | big (split twice) | after, then "later" in a fourth volume of its own.
acewrite::Archive ThreeVolumes(uint8_t method) {
    acewrite::Entry big = StoredFile("big", Text(300000, 3));
    big.method = method;
    const size_t packed = acewrite::PackEntry(big, {}).size();
    big.splits = {packed / 3, 2 * packed / 3};
    acewrite::Entry later = StoredFile("later", BytesOf("later"));
    later.startsVolume = true;
    return ExtractTest::Plain({StoredFile("before", BytesOf("before")), big, StoredFile("after", Text(100, 4)), later});
}

// Changes the first file header of a volume (the continuation header) and
// makes its check value match again; change gets the header's first byte.
template <typename Change>
void PatchContinuation(Bytes& volume, Change change) {
    const size_t header = 4 + (volume[2] | volume[3] << 8); // after the archive header
    change(volume.data() + header);
    const size_t size = volume[header + 2] | volume[header + 3] << 8;
    const uint32_t crc = acewrite::ArchiveCrc(volume.data() + header + 4, size);
    volume[header] = static_cast<uint8_t>(crc);
    volume[header + 1] = static_cast<uint8_t>(crc >> 8);
}

class ExtractVolumes : public ExtractTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    // Writes the volumes as given and returns the first one's path.
    std::string WriteVolumes(const std::vector<Bytes>& volumes) {
        const std::string first = root_.File("test.ace");
        for (size_t v = 0; v < volumes.size(); ++v) acewrite::WriteBytes(acewrite::VolumeName(first, v), volumes[v]);
        return first;
    }
    std::vector<std::string> Requested() const {
        std::vector<std::string> names;
        for (const ServiceCall& call : host_.Calls("RequestNextVolume"))
            names.push_back(fs::path(call.text).filename().string());
        return names;
    }
};

TEST_P(ExtractVolumes, EntryIsFollowedIntoTheNextVolumes) {
    for (bool testOnly : {true, false}) {
        SCOPED_TRACE(testOnly);
        host_.Clear();
        const acewrite::Archive archive = ThreeVolumes(GetParam());
        std::vector<Bytes> volumes = acewrite::BuildVolumes(archive);
        ASSERT_EQ(volumes.size(), 4u);
        const uint32_t lastTime = (2011u - 1980u) << 25 | 5u << 21 | 6u << 16 | 7u << 11;
        PatchContinuation(volumes[2], [&](uint8_t* header) {
            for (int i = 0; i < 4; ++i) {
                header[15 + i] = static_cast<uint8_t>(lastTime >> (8 * i));
                header[19 + i] = static_cast<uint8_t>(0x21u >> (8 * i));
            }
        });
        Extract(WriteVolumes(volumes), true, testOnly);

        EXPECT_TRUE(host_.Reports().empty());
        EXPECT_EQ(Requested(), (std::vector<std::string>{"test.C00", "test.C01"}));
        // The walk ends with the volume in which "big" ended.
        std::vector<std::string> asked;
        for (const ServiceCall& call : host_.Calls("SelectEntry")) asked.push_back(call.text);
        EXPECT_EQ(asked, (std::vector<std::string>{"before", "big", "after"}));
        // The big entry's progress runs on across the volumes to its whole size.
        int64_t done = 0;
        for (const ServiceCall& call : host_.Calls("ReportProgress")) {
            if (call.numbers[1] != 300000) continue;
            EXPECT_GT(call.numbers[0], done);
            done = call.numbers[0];
        }
        EXPECT_EQ(done, 300000);
        if (testOnly) {
            EXPECT_TRUE(Output().empty());
            continue;
        }
        EXPECT_EQ(Output(), (std::vector<std::string>{"after", "before", "big"}));
        EXPECT_EQ(Contents("big"), archive.entries[1].data);
        EXPECT_EQ(Contents("after"), archive.entries[2].data);
        // Time and attributes come from the header read last.
        EXPECT_EQ((fs::status(out_ / "big").permissions() & fs::perms::owner_write), fs::perms::none);
        EXPECT_NE((fs::status(out_ / "before").permissions() & fs::perms::owner_write), fs::perms::none);
    }
}

// A continuation header that claims another method does not change how the
// entry goes on: it is decoded with the method it started with.
TEST_P(ExtractVolumes, ContinuationKeepsTheEntrysMethod) {
    for (uint8_t claimed : {uint8_t(1 - GetParam()), uint8_t(7)}) {
        SCOPED_TRACE(int(claimed));
        host_.Clear();
        for (const std::string& name : Output()) fs::remove(out_ / name);
        const acewrite::Archive archive = ThreeVolumes(GetParam());
        std::vector<Bytes> volumes = acewrite::BuildVolumes(archive);
        for (size_t v : {1, 2}) PatchContinuation(volumes[v], [&](uint8_t* header) { header[27] = claimed; });
        Extract(WriteVolumes(volumes));

        EXPECT_TRUE(host_.Reports().empty());
        EXPECT_EQ(Contents("big"), archive.entries[1].data);
    }
}

// Declined: the entry ends where its data ends, the file stays with what it
// got, the CRC tells the damage, and the walk goes on in the first volume.
TEST_P(ExtractVolumes, DeclinedVolumeKeepsTheIncompleteFile) {
    host_.nextVolume = [](char*) { return 0x100; }; // only the low 8 bits count
    const acewrite::Archive archive = ThreeVolumes(GetParam());
    Extract(Write(archive));

    EXPECT_EQ(Requested(), (std::vector<std::string>{"test.C00"}));
    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 big"}));
    EXPECT_EQ(Output(), (std::vector<std::string>{"before", "big"}));
    EXPECT_NE(Contents("big"), archive.entries[1].data);
}

// Missing or damaged: reported, the file goes, and nothing follows.
TEST_P(ExtractVolumes, MissingOrDamagedVolumeRemovesTheFile) {
    const acewrite::Archive archive = ThreeVolumes(GetParam());
    for (bool missing : {true, false}) {
        SCOPED_TRACE(missing);
        host_.Clear();
        for (const std::string& name : Output()) fs::remove(out_ / name);
        std::vector<Bytes> volumes = acewrite::BuildVolumes(archive);
        const std::string first = WriteVolumes(volumes);
        const std::string second = acewrite::VolumeName(first, 1);
        if (missing) {
            fs::remove(second);
        } else {
            Bytes& volume = volumes[1];
            volume[4 + (volume[2] | volume[3] << 8) + 10] ^= 0xFF; // inside the continuation header
            acewrite::WriteBytes(second, volume);
        }
        Extract(first);

        if (missing) {
            EXPECT_EQ(TraceOf({"ReportError"}),
                      (std::vector<std::string>{"ReportError 1 " + second, "ReportError 1 " + second}));
        } else {
            EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 4", "ReportError 6"}));
        }
        EXPECT_EQ(Output(), (std::vector<std::string>{"before"}));
        EXPECT_EQ(host_.Calls("SelectEntry").back().text, "big");
    }
}

// The host may name another file in the plug-in's path storage.
TEST_P(ExtractVolumes, HostMayRenameTheNextVolume) {
    const acewrite::Archive archive = ThreeVolumes(GetParam());
    const std::string first = Write(archive);
    // The last volume: the name the plug-in derives next is of no concern.
    const std::string moved = root_.File("moved.part");
    fs::rename(acewrite::VolumeName(first, 2), moved);
    host_.nextVolume = [&](char* path) {
        if (fs::path(path).filename() == "test.C01") std::snprintf(path, ACE_ARCHIVE_PATH_SIZE, "%s", moved.c_str());
        return 1;
    };
    Extract(first);
    EXPECT_TRUE(host_.Reports().empty());
    EXPECT_EQ(Contents("big"), archive.entries[1].data);
    EXPECT_EQ(Contents("after"), archive.entries[2].data);
}

INSTANTIATE_TEST_SUITE_P(Methods, ExtractVolumes, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<uint8_t>& param) {
                             return param.param == 0 ? std::string("Stored") : std::string("Compressed");
                         });

} // namespace
} // namespace extract_test

namespace extract_test {
namespace {

// A set whose every volume says the entry goes on: the walk ends at the
// last volume the name rule gives (.999), counting the one after it as
// missing. Past .999 the rule's names come round to .C01 and on, and the
// walk once went round those for ever.
class VolumeSetEnd : public ExtractTest {
protected:
    // The first volume and `count` more, each with one byte of "endless",
    // the last one flagged to go on as well; the entry claims far more
    // bytes than the set holds, so only the walk's end stops it.
    std::string WriteEndlessSet(size_t count) {
        acewrite::Entry endless = StoredFile("endless", Text(count + 1, 9));
        endless.unpackedSize = 1u << 30;
        for (size_t split = 1; split <= count; ++split) endless.splits.push_back(split);
        std::vector<Bytes> volumes = acewrite::BuildVolumes(Plain({endless}));
        PatchContinuation(volumes.back(), [](uint8_t* header) { header[6] |= 0x20; }); // continues in the next
        const std::string first = root_.File("loop.ace");
        for (size_t v = 0; v < volumes.size(); ++v) acewrite::WriteBytes(acewrite::VolumeName(first, v), volumes[v]);
        continued_ = volumes[1];
        return first;
    }
    // Answers yes, but no more than `limit` times (a walk that goes round
    // would otherwise never end).
    void AnswerAtMost(size_t limit) {
        host_.nextVolume = [this, limit](char*) { return ++requests_ <= limit ? 1 : 0; };
    }
    std::vector<std::string> Requested() const {
        std::vector<std::string> names;
        for (const ServiceCall& call : host_.Calls("RequestNextVolume"))
            names.push_back(fs::path(call.text).filename().string());
        return names;
    }

    Bytes continued_; // a volume whose entry continues from the one before and in the next
    size_t requests_ = 0;
};

TEST_F(VolumeSetEnd, WalkStopsAfterTheLastNumberedVolume) {
    const std::string first = WriteEndlessSet(1000);
#if !defined(_WIN32)
    // The name the rule gives after .999, here a volume too (Windows takes
    // no ':' in a file name).
    acewrite::WriteBytes(root_.File("loop.:00"), continued_);
#endif
    AnswerAtMost(1100);
    Extract(first);

    const std::vector<std::string> requested = Requested();
    ASSERT_EQ(requested.size(), 1000u);
    EXPECT_EQ(requested.front(), "loop.C00");
    EXPECT_EQ(requested[100], "loop.100");
    EXPECT_EQ(requested.back(), "loop.999");
    // The volume after .999 counts as missing: reported, the file goes.
    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 1 " + root_.File("loop.:00")}));
    EXPECT_TRUE(Output().empty());
}

// A host that answers with a volume the walk had already (here the first
// continuation, every time) cannot lead it round either: the next number
// the rule gives from there has been reached, and that volume counts as
// missing.
TEST_F(VolumeSetEnd, HostCannotLeadTheWalkRound) {
    const std::string first = WriteEndlessSet(3);
    const std::string again = acewrite::VolumeName(first, 1);
    AnswerAtMost(100);
    host_.nextVolume = [this, again](char* path) {
        std::snprintf(path, 512, "%s", again.c_str());
        return ++requests_ <= 100 ? 1 : 0;
    };
    Extract(first);

    EXPECT_EQ(Requested(), (std::vector<std::string>{"loop.C00", "loop.C01"}));
    EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 1 " + acewrite::VolumeName(first, 2)}));
    EXPECT_TRUE(Output().empty());
}

} // namespace
} // namespace extract_test
