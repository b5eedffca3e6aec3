// Output that the file system refuses only when the buffered pieces go to
// the file, after the entry's last piece: the failure is a failed write all
// the same, reported as such, and the file is removed before anything else
// is extracted.
#if !defined(_WIN32)

#include <csignal>
#include <sys/resource.h>

#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::StoredFile;

// The file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) stands for a full
// disk: the write that crosses it takes what fits, later ones fail. Every
// output file is far below the output buffer, so nothing fails before the
// entry's data has all been given.
class RefusedAtClose : public ExtractTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved_));
        if (saved_.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the file size limit cannot be lifted again";
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    void Limit(rlim_t bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }

    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_P(RefusedAtClose, ReportedAndRemoved) {
    acewrite::Entry big = GetParam() ? CompressedFile("full", Text(20000)) : StoredFile("full", Text(10000));
    std::string archive = Write(Plain({StoredFile("first", BytesOf("1")), big, StoredFile("last", BytesOf("3"))}));
    Limit(3000);
    Extract(archive);
    setrlimit(RLIMIT_FSIZE, &saved_);
    EXPECT_EQ(host_.Reports(), std::vector<int32_t>{ACE_WRITE_FAILED});
    EXPECT_EQ(Output(), std::vector<std::string>{"first"});
    std::vector<ServiceCall> asked = host_.Calls("SelectEntry");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text, "last");
}

INSTANTIATE_TEST_SUITE_P(Methods, RefusedAtClose, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Compressed") : std::string("Stored");
                         });

} // namespace
} // namespace extract_test

#endif
