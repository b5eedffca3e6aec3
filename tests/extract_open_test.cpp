// Extract before the walk: the archive name, the call state and the
// opening of the archive.
#include "extract_fixture.h"

#include "platform/test_seams.h"

namespace extract_test {
namespace {

class ExtractOpen : public ExtractTest {
protected:
    ~ExtractOpen() override { g_allocationFaults = AllocationFaults{}; }
};

TEST_F(ExtractOpen, MissingFileIsReportedWithItsName) {
    const std::string path = root_.File("none.ace");
    Extract(path);
    EXPECT_EQ(host_.Trace(), (std::vector<std::string>{"ReportError 1 " + path}));
}

TEST_F(ExtractOpen, FileWithoutArchiveHeaderIsReportedWithItsName) {
    const std::string path = root_.File("text.ace");
    acewrite::WriteBytes(path, Text(5000));
    Extract(path);
    EXPECT_EQ(host_.Trace(), (std::vector<std::string>{"ReportError 4 " + path}));
}

// Names that do not fit the archive path, or have no terminator in their
// field, are not extracted at all; nothing is reported.
TEST_F(ExtractOpen, NameThatDoesNotFitDoesNothing) {
    Write(Plain({acewrite::StoredFile("f", BytesOf("f"))}));
    // The same file through "./" parts: found with a long name (Windows'
    // own limit for a path is 259 characters); with 512 bytes nothing
    // happens, not even the report of a file that cannot be opened.
    auto named = [&](size_t length) {
        std::string name = root_.Path().string() + "/";
        while (name.size() + 2 + 8 <= length) name += "./";
        if (name.size() + 8 < length) name += "/";
        return name + "test.ace";
    };
    ASSERT_EQ(named(250).size(), 250u);
    ASSERT_EQ(named(ACE_ARCHIVE_PATH_SIZE).size(), size_t{ACE_ARCHIVE_PATH_SIZE});
    Extract(named(250));
    EXPECT_EQ(Contents("f"), BytesOf("f"));
    fs::remove(out_ / "f");
    host_.Clear();
    Extract(named(ACE_ARCHIVE_PATH_SIZE));
    EXPECT_TRUE(host_.calls.empty());

    std::memset(request_.archiveName, 'a', sizeof request_.archiveName);
    ::Extract(&request_);
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(Output().empty());
}

TEST_F(ExtractOpen, NoMemoryDoesNothing) {
    const std::string archive = Write(Plain({acewrite::StoredFile("f", BytesOf("f"))}));
    g_allocationFaults.succeedFirst = 2;
    Extract(archive);
    g_allocationFaults = AllocationFaults{};
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(Output().empty());
    // The next call has its memory again.
    Extract(archive);
    EXPECT_EQ(Contents("f"), BytesOf("f"));
}

} // namespace
} // namespace extract_test
