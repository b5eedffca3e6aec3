// The POSIX layer's read-ahead and write gathering against the same files
// opened unbuffered: random sequences of reads, moves and size requests,
// with the read seam and with real I/O errors under the buffer, and
// pieces written with the file system refusing them at every piece.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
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

void WriteBytes(const std::string& path, const Bytes& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
}

void AppendBytes(const std::string& path, const Bytes& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
}

Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    uint8_t chunk[65536];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fd);
    return bytes;
}

// Opens name with buffers of the given sizes (0: unbuffered).
HANDLE Open(const std::string& name, bool writing, uint32_t capacity) {
    FileBufferSizes saved = g_fileBufferSizes;
    g_fileBufferSizes.readAhead = writing ? 0 : capacity;
    g_fileBufferSizes.writeGather = writing ? capacity : 0;
    HANDLE file = CreateFileA(name.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    g_fileBufferSizes = saved;
    return file;
}

// What one call gave the caller, compared between the two handles.
struct Outcome {
    BOOL ok;
    int64_t number; // bytes done, or the position or size
    Bytes bytes;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{ok " << o.ok << ", " << o.number << ", " << o.bytes.size() << " bytes}";
}

// A file opened twice, plain and buffered, each with its own state of the
// read seam; every call goes to both and must give the same.
class TwinReaders {
public:
    TwinReaders(const std::string& name, uint32_t capacity, ReadFaults faults)
        : plain_(Open(name, false, 0)), buffered_(Open(name, false, capacity)), faults_{faults, faults} {}
    ~TwinReaders() {
        CloseHandle(plain_);
        CloseHandle(buffered_);
        g_readFaults = ReadFaults{};
    }
    bool Opened() const { return plain_ != INVALID_HANDLE_VALUE && buffered_ != INVALID_HANDLE_VALUE; }

    template <class Call>
    void Both(const std::string& what, Call call) {
        Outcome outcomes[2];
        HANDLE files[2] = {plain_, buffered_};
        for (int i = 0; i < 2; ++i) {
            g_readFaults = faults_[i];
            outcomes[i] = call(files[i]);
            faults_[i] = g_readFaults;
        }
        g_readFaults = ReadFaults{};
        ASSERT_EQ(outcomes[0], outcomes[1]) << what;
    }

    void Read(DWORD count) {
        Both("read " + std::to_string(count), [&](HANDLE file) {
            Outcome o{};
            Bytes buffer(count + 1, 0xEE);
            DWORD done = 12345;
            o.ok = ReadFile(file, buffer.data(), count, &done, nullptr);
            o.number = done;
            // The bytes count only where they were delivered.
            if (o.ok) o.bytes.assign(buffer.begin(), buffer.begin() + done);
            return o;
        });
        Position();
    }

    void Seek(int64_t distance, DWORD method) {
        Both("seek " + std::to_string(distance) + " method " + std::to_string(method), [&](HANDLE file) {
            LARGE_INTEGER move;
            move.QuadPart = distance;
            LARGE_INTEGER now;
            now.QuadPart = -7;
            Outcome o{};
            o.ok = SetFilePointerEx(file, move, &now, method);
            o.number = now.QuadPart;
            return o;
        });
        Position();
    }

    void Size() {
        Both("size", [&](HANDLE file) {
            LARGE_INTEGER size;
            size.QuadPart = -7;
            Outcome o{};
            o.ok = GetFileSizeEx(file, &size);
            o.number = size.QuadPart;
            return o;
        });
    }

    // Also after a failed read, both stand at the same place.
    void Position() {
        Both("position", [&](HANDLE file) {
            LARGE_INTEGER none;
            none.QuadPart = 0;
            LARGE_INTEGER now;
            Outcome o{};
            o.ok = SetFilePointerEx(file, none, &now, FILE_CURRENT);
            o.number = now.QuadPart;
            return o;
        });
    }

private:
    HANDLE plain_;
    HANDLE buffered_;
    ReadFaults faults_[2];
};

struct ReadCase {
    const char* label;
    uint32_t capacity;
    ReadFaults faults;
    bool grows; // another writer appends to the file meanwhile
};

class BufferedReads : public ::testing::TestWithParam<ReadCase> {
protected:
    TempDir dir_;
};

// Reads of every size around the buffer's (the plug-in's 4-byte prefixes,
// 1024-byte pieces and 4088-byte refills among them), moves by each method
// to inside, before and beyond the held bytes, past the end and before the
// start.
TEST_P(BufferedReads, SameAsUnbuffered) {
    const ReadCase& c = GetParam();
    std::string name = dir_.File("data");
    constexpr size_t kSize = 300'000;
    WriteBytes(name, RandomBytes(kSize, 7));
    TwinReaders twins(name, c.capacity, c.faults);
    ASSERT_TRUE(twins.Opened());
    std::mt19937 random(c.capacity * 31 + (c.grows ? 1 : 0));
    auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
    int64_t size = kSize;
    for (int step = 0; step < 3000 && !::testing::Test::HasFatalFailure(); ++step) {
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            twins.Read(static_cast<DWORD>(pick(0, 8)));
            break;
        case 3:
        case 4:
            twins.Read(static_cast<DWORD>(pick(0, 3 * c.capacity + 2)));
            break;
        case 5:
            twins.Read(static_cast<DWORD>(pick(1000, 70'000)));
            break;
        case 6:
            twins.Seek(pick(-3 * c.capacity - 3, 3 * c.capacity + 3), FILE_CURRENT);
            break;
        case 7:
            twins.Seek(pick(-10, size + 10), FILE_BEGIN);
            break;
        case 8:
            twins.Seek(pick(-size - 10, 10), FILE_END);
            break;
        case 9:
            twins.Size();
            if (c.grows && pick(0, 3) == 0) {
                Bytes more = RandomBytes(static_cast<size_t>(pick(1, 5000)), static_cast<unsigned>(step));
                AppendBytes(name, more);
                size += static_cast<int64_t>(more.size());
            }
            break;
        }
    }
    // Far moves: beyond 4 GiB, and positions the kernel refuses.
    for (int64_t far : {int64_t{5} << 32, INT64_MAX, INT64_MIN, int64_t{-1}}) {
        twins.Seek(far, FILE_BEGIN);
        twins.Read(10);
        twins.Seek(far, FILE_CURRENT);
        twins.Seek(far, FILE_END);
    }
}

ReadFaults FailAfterBytes(int64_t bytes) {
    ReadFaults faults;
    faults.bytesBeforeFailure = bytes;
    return faults;
}

ReadFaults FailOnCall(int64_t calls) {
    ReadFaults faults;
    faults.callsBeforeFailure = calls;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(Table, BufferedReads,
                         ::testing::Values(ReadCase{"OneByte", 1, {}, false}, ReadCase{"Seven", 7, {}, false},
                                           ReadCase{"Page", 4096, {}, false}, ReadCase{"Product", 65536, {}, false},
                                           ReadCase{"SevenGrowing", 7, {}, true},
                                           ReadCase{"ProductGrowing", 65536, {}, true},
                                           ReadCase{"SeamAfterBytes", 4096, FailAfterBytes(150'000), false},
                                           ReadCase{"SeamOnCall", 65536, FailOnCall(900), false}),
                         [](const ::testing::TestParamInfo<ReadCase>& param) { return param.param.label; });

// Real I/O errors under the buffer: this process's own memory read as a
// file, with pages that cannot be read (mappings beyond the end of an empty
// file) among readable ones. A read that reaches such a page fails, the
// bytes before it being read; the buffered handle must fail at the same
// read and stand at the same place.
class UnreadablePages : public ::testing::Test {
protected:
    void SetUp() override {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* area = mmap(nullptr, kPages * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(MAP_FAILED, area);
        base_ = static_cast<uint8_t*>(area);
        Bytes fill = RandomBytes(kPages * page_, 3);
        std::memcpy(base_, fill.data(), fill.size());
        int empty = open(dir_.File("empty").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(empty, 0);
        for (size_t hole : kHoles) {
            void* at = mmap(base_ + hole * page_, page_, PROT_READ, MAP_SHARED | MAP_FIXED, empty, 0);
            ASSERT_EQ(static_cast<void*>(base_ + hole * page_), at);
        }
        close(empty);
        int probe = open("/proc/self/mem", O_RDONLY);
        uint8_t byte;
        bool readable = probe >= 0 && pread(probe, &byte, 1, Address(0)) == 1 &&
                        pread(probe, &byte, 1, Address(kHoles[0] * page_)) < 0;
        if (probe >= 0) close(probe);
        if (!readable) GTEST_SKIP() << "/proc/self/mem does not show this process's memory";
    }
    void TearDown() override {
        if (base_ != nullptr) munmap(base_, kPages * page_);
    }
    int64_t Address(size_t offset) const { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(base_) + offset); }

    static constexpr size_t kPages = 48;
    static constexpr size_t kHoles[] = {9, 10, 30, kPages - 1}; // the last one ends every read
    TempDir dir_;
    size_t page_ = 0;
    uint8_t* base_ = nullptr;
};

TEST_F(UnreadablePages, FailureAtTheSameRead) {
    for (uint32_t capacity : {uint32_t{7}, uint32_t{4096}, uint32_t{65536}}) {
        SCOPED_TRACE(capacity);
        TwinReaders twins("/proc/self/mem", capacity, ReadFaults{});
        ASSERT_TRUE(twins.Opened());
        std::mt19937 random(capacity);
        auto pick = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
        int64_t last = static_cast<int64_t>((kPages - 1) * page_);
        twins.Seek(Address(0), FILE_BEGIN);
        for (int step = 0; step < 2000 && !HasFatalFailure(); ++step) {
            // Moves stay within the area, whose last page ends every read.
            switch (pick(0, 3)) {
            case 0:
            case 1:
                twins.Read(static_cast<DWORD>(pick(0, 3 * capacity)));
                break;
            case 2:
                twins.Read(static_cast<DWORD>(pick(1, 3 * page_)));
                break;
            case 3:
                twins.Seek(Address(static_cast<size_t>(pick(0, last))), FILE_BEGIN);
                break;
            }
        }
    }
}

// --- Writing -------------------------------------------------------------------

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
    HANDLE file = Open(name, true, capacity);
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
            HANDLE file = Open(dir_.File("out"), true, 4096);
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
    HANDLE file = Open(name, true, 4096);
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
