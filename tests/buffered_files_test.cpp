// The POSIX layer's write gathering against the same files opened
// unbuffered: pieces written with the file system refusing them at every
// piece, and what the size, a move and the last-write time see of them.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/test_seams.h"
#include "support/random_bytes.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    uint8_t chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fd);
    return bytes;
}

// Creates name for writing with a gather buffer of capacity bytes (0: unbuffered).
HANDLE Create(const std::string& name, uint32_t capacity) {
    FileBufferSizes saved = g_fileBufferSizes;
    g_fileBufferSizes.writeGather = capacity;
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    g_fileBufferSizes = saved;
    return file;
}

// Pieces as the extraction driver writes them: mostly 2048 bytes and
// between 1789 and 2047 for compressed data, and a few larger and empty ones.
std::vector<Bytes> Pieces(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Bytes> pieces;
    for (int i = 0; i < 70; ++i) {
        size_t size = i == 20 || i == 50 ? 140'000 : i % 23 == 7 ? 0 : 1789 + random() % 260;
        pieces.push_back(RandomBytes(size, seed * 1000 + static_cast<unsigned>(i)));
    }
    return pieces;
}

// The outcome of writing every piece, then closing.
struct Written {
    std::vector<std::pair<BOOL, DWORD>> calls;
    BOOL closed = FALSE;
    Bytes content;
    // The first piece whose WriteFile failed; calls.size() when only the
    // close failed; -1 when nothing failed.
    int64_t FirstFailure() const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (!calls[i].first) return static_cast<int64_t>(i);
        return closed ? -1 : static_cast<int64_t>(calls.size());
    }
};

Written WriteAll(const std::string& name, uint32_t capacity, const std::vector<Bytes>& pieces) {
    Written out;
    HANDLE file = Create(name, capacity);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    for (const Bytes& piece : pieces) {
        DWORD done = 99;
        BOOL ok = WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr);
        out.calls.push_back({ok, done});
    }
    out.closed = CloseHandle(file);
    out.content = ReadBytes(name);
    return out;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

class BufferedWrites : public ::testing::Test {
protected:
    void TearDown() override { g_writeFaults = WriteFaults{}; }
    TempDir dir_;
};

// The seam acts on the calls themselves: every call gives what it gives
// unbuffered, and the file holds the same bytes, wherever the seam's file
// system fills up.
TEST_F(BufferedWrites, SeamFailsTheSameCall) {
    std::vector<Bytes> pieces = Pieces(1);
    Bytes all = Joined(pieces);
    std::vector<int64_t> limits = {0, 1, static_cast<int64_t>(all.size()), static_cast<int64_t>(all.size()) + 1};
    size_t end = 0;
    for (const Bytes& piece : pieces) {
        for (int64_t delta : {-1, 0, 1}) limits.push_back(static_cast<int64_t>(end) + delta);
        end += piece.size();
    }
    for (uint32_t capacity : {uint32_t{4096}, uint32_t{131072}}) {
        for (int64_t limit : limits) {
            if (limit < 0) continue;
            SCOPED_TRACE("capacity " + std::to_string(capacity) + ", limit " + std::to_string(limit));
            g_writeFaults.bytesBeforeFull = limit;
            Written plain = WriteAll(dir_.File("plain"), 0, pieces);
            g_writeFaults.bytesBeforeFull = limit;
            Written buffered = WriteAll(dir_.File("buffered"), capacity, pieces);
            g_writeFaults = WriteFaults{};
            ASSERT_EQ(plain.calls, buffered.calls);
            ASSERT_EQ(plain.closed, buffered.closed);
            ASSERT_EQ(plain.content, buffered.content);
        }
    }
}

// A real refusal under the buffer: a file size limit (RLIMIT_FSIZE, with
// SIGXFSZ ignored, so writes beyond it fail with EFBIG as on a full disk).
// Buffered, the failure comes at the same piece or later, at the latest
// when the file is closed; never where nothing failed. The file holds
// exactly as much of the data either way.
class FileSizeLimit : public BufferedWrites {
protected:
    void SetUp() override {
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved_));
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        Lift();
        std::signal(SIGXFSZ, previous_);
        BufferedWrites::TearDown();
    }
    void Limit(int64_t bytes) {
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(FileSizeLimit, FailureToldByTheCloseAtTheLatest) {
    if (saved_.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the file size limit cannot be lifted again";
    std::vector<Bytes> pieces = Pieces(2);
    Bytes all = Joined(pieces);
    std::vector<int64_t> limits = {1, static_cast<int64_t>(all.size()), static_cast<int64_t>(all.size()) + 1};
    size_t end = 0;
    for (const Bytes& piece : pieces) {
        limits.push_back(static_cast<int64_t>(end) + 1);
        limits.push_back(static_cast<int64_t>(end + piece.size() / 2) + 1);
        end += piece.size();
    }
    for (uint32_t capacity : {uint32_t{4096}, uint32_t{131072}}) {
        for (int64_t limit : limits) {
            SCOPED_TRACE("capacity " + std::to_string(capacity) + ", limit " + std::to_string(limit));
            Limit(limit);
            Written plain = WriteAll(dir_.File("plain"), 0, pieces);
            Written buffered = WriteAll(dir_.File("buffered"), capacity, pieces);
            Lift();
            int64_t plainFailure = plain.FirstFailure();
            int64_t bufferedFailure = buffered.FirstFailure();
            ASSERT_EQ(plainFailure < 0, bufferedFailure < 0);
            ASSERT_GE(bufferedFailure, plainFailure);
            ASSERT_EQ(plain.content, buffered.content);
            size_t kept = std::min(all.size(), static_cast<size_t>(limit));
            ASSERT_EQ(Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept)), buffered.content);
        }
    }
}

// A loss met where no piece is being written (the size, a move or the
// last-write time writing out the gathered bytes) is told once: by the
// next WriteFile that is given bytes, otherwise by CloseHandle.
TEST_F(FileSizeLimit, LossOutsideAWriteToldOnce) {
    if (saved_.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "the file size limit cannot be lifted again";
    enum Flush { kSize, kMove, kTime };
    for (Flush flush : {kSize, kMove, kTime}) {
        for (DWORD next : {DWORD{0}, DWORD{10}}) {
            SCOPED_TRACE("flush " + std::to_string(flush) + ", next piece " + std::to_string(next));
            HANDLE file = Create(dir_.File("out"), 4096);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            Limit(100);
            Bytes piece = RandomBytes(1000, 1);
            DWORD done = 0;
            ASSERT_TRUE(WriteFile(file, piece.data(), 1000, &done, nullptr)); // gathered
            LARGE_INTEGER value;
            value.QuadPart = 0;
            FILETIME stamp = {0x0C358000, 0x01D6DFD1};
            if (flush == kSize) GetFileSizeEx(file, &value);
            if (flush == kMove) SetFilePointerEx(file, value, nullptr, FILE_CURRENT);
            if (flush == kTime) SetFileTime(file, nullptr, nullptr, &stamp);
            BOOL written = WriteFile(file, piece.data(), next, &done, nullptr);
            BOOL closed = CloseHandle(file);
            Lift();
            EXPECT_EQ(next == 0, written);
            EXPECT_EQ(next != 0, closed);
        }
    }
}

// What the size, a move and the last-write time see of gathered bytes:
// the file as if every piece had gone to it at once.
TEST_F(BufferedWrites, GatheredBytesCountEverywhere) {
    std::string name = dir_.File("out");
    HANDLE file = Create(name, 4096);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(10, size.QuadPart);
    LARGE_INTEGER move;
    move.QuadPart = -4;
    LARGE_INTEGER now;
    ASSERT_TRUE(SetFilePointerEx(file, move, &now, FILE_CURRENT));
    EXPECT_EQ(6, now.QuadPart);
    ASSERT_TRUE(WriteFile(file, "ab", 2, &done, nullptr));
    FILETIME stamp = {0x0C358000, 0x01D6DFD1}; // 2021-01-01 00:00 UTC
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
    struct stat status;
    ASSERT_EQ(0, stat(name.c_str(), &status));
    EXPECT_EQ(10, status.st_size);
    ASSERT_TRUE(CloseHandle(file));
    EXPECT_EQ((Bytes{'0', '1', '2', '3', '4', '5', 'a', 'b', '8', '9'}), ReadBytes(name));
    ASSERT_EQ(0, stat(name.c_str(), &status));
    EXPECT_EQ(1609459200, status.st_mtim.tv_sec); // the close wrote nothing more
}

} // namespace

#endif
