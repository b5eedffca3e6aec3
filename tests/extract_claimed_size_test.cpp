// A compressed entry whose header claims more bytes than its packed data
// holds (the header's check value matching): the decoder stops where the
// data ends instead of decoding on to the size claimed, and the entry is
// reported as failing its CRC, whatever the bytes it made come to. The
// entries after it are tested and extracted as ever.
#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::StoredFile;

class ExtractClaimedSize : public ExtractTest {
protected:
    // The most bytes ReportProgress told for the entry named.
    int64_t ProgressOf(const std::string& name) const {
        int64_t most = 0;
        bool inEntry = false;
        for (const ServiceCall& call : host_.calls) {
            if (call.service == "BeginEntry") inEntry = call.text == name;
            if (inEntry && call.service == "ReportProgress") most = std::max(most, call.numbers[0]);
        }
        return most;
    }
};

// An empty stream claiming 4 GiB - 1: once decoded to the claimed size in
// zeros (20 s, and a 4 GiB file when extracting), which could even match
// the CRC stored.
TEST_F(ExtractClaimedSize, EmptyStreamClaiming4GiBEndsAtOnce) {
    acewrite::Entry empty = CompressedFile("huge", {});
    empty.packed = Bytes{};
    empty.unpackedSize = 0xFFFFFFFFu;
    const std::string archive = Write(Plain({empty, StoredFile("after", BytesOf("after"))}));
    for (bool testOnly : {true, false}) {
        SCOPED_TRACE(testOnly);
        host_.Clear();
        Extract(archive, true, testOnly);
        EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 huge"}));
        // Fatal, so that a decoder that runs on writes no 4 GiB file after the test.
        ASSERT_LT(ProgressOf("huge"), 65536);
        if (!testOnly) {
            EXPECT_LT(fs::file_size(out_ / "huge"), 65536u);
            EXPECT_EQ(Contents("after"), BytesOf("after"));
        }
    }
}

// A real entry whose unpacked size was raised: its own bytes come out
// whole, little beyond them, and the file stays as any file whose CRC
// differs. In a solid archive the entries after it are decoded as ever,
// each judged by its own CRC: here a stored one, which is whole.
TEST_F(ExtractClaimedSize, RaisedSizeKeepsTheDataAndStops) {
    const Bytes data = Text(50000, 4);
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid);
        host_.Clear();
        acewrite::Entry raised = CompressedFile("raised", data);
        raised.unpackedSize = 50000 + (64u << 20);
        std::vector<acewrite::Entry> entries{raised, StoredFile("after", BytesOf("after"))};
        Extract(Write(solid ? Solid(entries) : Plain(entries), solid ? "solid.ace" : "plain.ace"));

        EXPECT_EQ(TraceOf({"ReportError"}), (std::vector<std::string>{"ReportError 0 raised"}));
        const Bytes out = Contents("raised");
        ASSERT_GE(out.size(), data.size());
        EXPECT_LT(out.size(), data.size() + 65536);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(data.size())), data);
        EXPECT_EQ(Contents("after"), BytesOf("after"));
    }
}

} // namespace
} // namespace extract_test
