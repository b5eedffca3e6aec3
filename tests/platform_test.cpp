// The platform layer: the Windows functions the plug-in calls. The same
// tests run in both builds; on Windows they run against the system's own
// functions, which makes them the check that the POSIX layer behaves the
// same. Cases that only a seam can bring about run on POSIX only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/test_seams.h"

#if !defined(_WIN32)
#include <ctime>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

uint64_t LastWriteTicks(const char* name);

constexpr uint64_t kTicksPerSecond = 10'000'000;

uint64_t Ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

FILETIME FromTicks(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A file system path from UTF-8 in both builds.
fs::path Utf8Path(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

#if defined(_WIN32)
// wine's own deviations from Windows are skipped where they show.
bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
constexpr const char* kCharacterDevice = "NUL";
#else
constexpr const char* kCharacterDevice = "/dev/null";
#endif

// Each test runs in a fresh current directory, since the plug-in names its
// output relative to it.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("acereader-platform-") + info->test_suite_name() + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        directory_ = fs::temp_directory_path() / name;
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        previous_ = fs::current_path();
        fs::current_path(directory_);
    }

    void TearDown() override {
        fs::current_path(previous_);
        // Windows removes no read-only file.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory_)) {
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(directory_);
    }

    static HANDLE OpenForReading(const char* name) {
        return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    static HANDLE CreateForWriting(const char* name) {
        return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    static void WriteWholeFile(const char* name, const std::string& bytes) {
        HANDLE file = CreateForWriting(name);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
        EXPECT_EQ(bytes.size(), done);
        EXPECT_TRUE(CloseHandle(file));
    }

    static std::string ReadWholeFile(const char* name) {
        HANDLE file = OpenForReading(name);
        EXPECT_NE(INVALID_HANDLE_VALUE, file);
        if (file == INVALID_HANDLE_VALUE) return "";
        std::string bytes;
        char buffer[256];
        DWORD done = 0;
        while (ReadFile(file, buffer, sizeof buffer, &done, nullptr) && done > 0) bytes.append(buffer, done);
        CloseHandle(file);
        return bytes;
    }

    fs::path directory_;
    fs::path previous_;
};

// --- Names -----------------------------------------------------------------

struct NameCase {
    const char* ansi;
    const char* utf8;
};

class AnsiNames : public PlatformTest, public ::testing::WithParamInterface<NameCase> {};

// An ANSI name lands under the Unicode name of its characters, the bytes
// 1252 leaves undefined included.
TEST_P(AnsiNames, FileLandsUnderItsUnicodeName) {
    WriteWholeFile(GetParam().ansi, "x");
    EXPECT_TRUE(fs::exists(Utf8Path(GetParam().utf8)));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(GetParam().ansi));
    EXPECT_EQ("x", ReadWholeFile(GetParam().ansi));
}

INSTANTIATE_TEST_SUITE_P(
    CodePage1252, AnsiNames,
    ::testing::Values(NameCase{"plain.txt", "plain.txt"}, NameCase{"caf\xE9 na\xEFve.txt", "caf\u00E9 na\u00EFve.txt"},
                      NameCase{"\x80 \x8A \x9F \x99", "\u20AC \u0160 \u0178 \u2122"},
                      NameCase{"\xA0\xC0\xFF", "\u00A0\u00C0\u00FF"}, NameCase{"x\x81\x8D\x8F\x90\x9D", "x\u0081\u008D\u008F\u0090\u009D"}));

TEST_F(PlatformTest, BackslashSeparatesDirectories) {
    ASSERT_TRUE(CreateDirectoryA("a", nullptr));
    ASSERT_TRUE(CreateDirectoryA("a\\b", nullptr));
    WriteWholeFile("a\\b\\c.txt", "abc");
    EXPECT_TRUE(fs::is_regular_file("a/b/c.txt"));
    EXPECT_EQ("abc", ReadWholeFile("a/b/c.txt"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("a\\b") & FILE_ATTRIBUTE_DIRECTORY);
}

// A name whose UTF-8 form outgrows every buffer fails like any bad name.
TEST_F(PlatformTest, OverlongNameFails) {
    std::string name(3000, '\xE9');
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting(name.c_str()));
    EXPECT_FALSE(CreateDirectoryA(name.c_str(), nullptr));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(name.c_str()));
    EXPECT_TRUE(fs::is_empty("."));
}

// --- Reading -----------------------------------------------------------------

TEST_F(PlatformTest, EndOfFileIsSuccessWithFewerBytes) {
    WriteWholeFile("ten", "0123456789");
    HANDLE file = OpenForReading("ten");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char buffer[32];
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(file, buffer, 4, &done, nullptr));
    EXPECT_EQ(4u, done);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(6u, done);
    EXPECT_EQ(0, std::memcmp(buffer, "456789", 6));
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(0u, done);

    // Past the end, too, a read is no failure.
    LARGE_INTEGER position;
    position.QuadPart = 100;
    EXPECT_TRUE(SetFilePointerEx(file, position, nullptr, FILE_BEGIN));
    done = 99;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(PlatformTest, PositionsMoveAndSizeIsMeasured) {
    WriteWholeFile("ten", "0123456789");
    HANDLE file = OpenForReading("ten");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(10, size.QuadPart);

    struct Move {
        int64_t distance;
        DWORD method;
        int64_t position;
    };
    for (Move move : {Move{7, FILE_BEGIN, 7}, Move{-3, FILE_CURRENT, 4}, Move{-2, FILE_END, 8}, Move{5, FILE_CURRENT, 13}}) {
        LARGE_INTEGER distance;
        distance.QuadPart = move.distance;
        LARGE_INTEGER now;
        ASSERT_TRUE(SetFilePointerEx(file, distance, &now, move.method)) << move.distance;
        EXPECT_EQ(move.position, now.QuadPart);
    }
    // A move to before the start fails and leaves the position alone.
    LARGE_INTEGER distance;
    distance.QuadPart = -20;
    EXPECT_FALSE(SetFilePointerEx(file, distance, nullptr, FILE_CURRENT));
    distance.QuadPart = -9;
    LARGE_INTEGER now;
    ASSERT_TRUE(SetFilePointerEx(file, distance, &now, FILE_CURRENT));
    EXPECT_EQ(4, now.QuadPart);
    char byte = 0;
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &done, nullptr));
    EXPECT_EQ('4', byte);
    EXPECT_TRUE(CloseHandle(file));
}

// A sparse file: nothing of the 5 GiB before the last byte is written.
TEST_F(PlatformTest, PositionsBeyond4GiB) {
    constexpr int64_t kFar = (int64_t{5} << 30) + 3;
    HANDLE file = CreateForWriting("big");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER position;
    position.QuadPart = kFar;
    ASSERT_TRUE(SetFilePointerEx(file, position, nullptr, FILE_BEGIN));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "Z", 1, &done, nullptr));
    ASSERT_TRUE(CloseHandle(file));

    file = OpenForReading("big");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(kFar + 1, size.QuadPart);
    position.QuadPart = -1;
    LARGE_INTEGER now;
    ASSERT_TRUE(SetFilePointerEx(file, position, &now, FILE_END));
    EXPECT_EQ(kFar, now.QuadPart);
    char byte = 0;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &done, nullptr));
    EXPECT_EQ('Z', byte);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(PlatformTest, OpeningForReadingNeedsAnExistingFile) {
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading("missing"));
    EXPECT_FALSE(fs::exists("missing"));
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenForReading("folder"));
    // A read-only file opens for reading.
    WriteWholeFile("locked", "data");
    ASSERT_TRUE(SetFileAttributesA("locked", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ("data", ReadWholeFile("locked"));
}

// Bytes that differ from offset to offset (seeded), for long files.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A file far longer than a read-ahead, written in the extraction driver's
// 2048-byte pieces, then read in the plug-in's sizes (prefix, header,
// stored piece, refill) and larger, with moves back into bytes already
// read, forward over unread ones and from the end.
TEST_F(PlatformTest, LongFileInPiecesAndMoves) {
    const std::string content = Pattern(300'000);
    HANDLE file = CreateForWriting("long");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    for (size_t at = 0; at < content.size(); at += 2048) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(2048, content.size() - at));
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(file, content.data() + at, piece, &done, nullptr));
        ASSERT_EQ(piece, done);
    }
    ASSERT_TRUE(CloseHandle(file));

    struct Step {
        int64_t move; // applied before the read
        DWORD method;
        DWORD count;
    };
    const Step kSteps[] = {{0, FILE_CURRENT, 4},      {0, FILE_CURRENT, 2040},  {0, FILE_CURRENT, 1024},
                           {0, FILE_CURRENT, 4088},   {-5000, FILE_CURRENT, 7}, {100'000, FILE_CURRENT, 70'000},
                           {-10, FILE_END, 4096},     {65'535, FILE_BEGIN, 2},  {-1, FILE_CURRENT, 1},
                           {131'071, FILE_BEGIN, 131'073}, {299'999, FILE_BEGIN, 1}, {0, FILE_CURRENT, 10}};
    file = OpenForReading("long");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    int64_t position = 0;
    for (const Step& step : kSteps) {
        LARGE_INTEGER move;
        move.QuadPart = step.move;
        LARGE_INTEGER now;
        ASSERT_TRUE(SetFilePointerEx(file, move, &now, step.method));
        position = step.method == FILE_BEGIN ? step.move
                   : step.method == FILE_END ? static_cast<int64_t>(content.size()) + step.move
                                             : position + step.move;
        ASSERT_EQ(position, now.QuadPart);
        std::string buffer(step.count, '\0');
        DWORD done = 0;
        ASSERT_TRUE(ReadFile(file, buffer.data(), step.count, &done, nullptr));
        size_t expected = std::min<size_t>(step.count, content.size() - static_cast<size_t>(position));
        ASSERT_EQ(expected, done) << position;
        EXPECT_EQ(content.substr(static_cast<size_t>(position), expected), buffer.substr(0, done)) << position;
        position += done;
    }
    EXPECT_TRUE(CloseHandle(file));
}

// The archive is opened shared for writing: what another handle appends
// meanwhile is read once the reader gets there, also after it met the end.
TEST_F(PlatformTest, ReaderSeesWhatAnotherHandleAppends) {
    WriteWholeFile("growing", "first");
    HANDLE reader = OpenForReading("growing");
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    char buffer[32];
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &done, nullptr));
    ASSERT_EQ(5u, done);

    HANDLE writer = CreateFileA("growing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    LARGE_INTEGER none;
    none.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(writer, none, nullptr, FILE_END));
    ASSERT_TRUE(WriteFile(writer, "+more", 5, &done, nullptr));
    ASSERT_TRUE(CloseHandle(writer));

    ASSERT_TRUE(ReadFile(reader, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ("+more", std::string(buffer, done));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(reader, &size));
    EXPECT_EQ(10, size.QuadPart);
    EXPECT_TRUE(CloseHandle(reader));
}

#if !defined(_WIN32)
class ReadFaultTest : public PlatformTest {
protected:
    void TearDown() override {
        g_readFaults = ReadFaults{};
        PlatformTest::TearDown();
    }
};

// The seam's I/O error is FALSE with nothing delivered, unlike the end of
// the file.
TEST_F(ReadFaultTest, ErrorAfterSomeBytes) {
    WriteWholeFile("ten", "0123456789");
    HANDLE file = OpenForReading("ten");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    g_readFaults.bytesBeforeFailure = 6;
    char buffer[16];
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 4, &done, nullptr));
    EXPECT_EQ(4u, done);
    EXPECT_TRUE(ReadFile(file, buffer, 2, &done, nullptr));
    EXPECT_EQ(2u, done);
    done = 99;
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    CloseHandle(file);
}

TEST_F(ReadFaultTest, ErrorOnOneChosenCall) {
    WriteWholeFile("ten", "0123456789");
    HANDLE file = OpenForReading("ten");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    g_readFaults.callsBeforeFailure = 1;
    char buffer[16];
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 2, &done, nullptr));
    EXPECT_FALSE(ReadFile(file, buffer, 2, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_TRUE(ReadFile(file, buffer, 2, &done, nullptr));
    EXPECT_EQ(2u, done);
    CloseHandle(file);
}
#endif

// --- Writing -----------------------------------------------------------------

TEST_F(PlatformTest, CreateAlwaysCreatesOrTruncates) {
    WriteWholeFile("out", "a longer first content");
    EXPECT_EQ("a longer first content", ReadWholeFile("out"));
    WriteWholeFile("out", "short");
    EXPECT_EQ("short", ReadWholeFile("out"));
    WriteWholeFile("out", "");
    EXPECT_EQ(0u, fs::file_size("out"));
}

TEST_F(PlatformTest, CreateAlwaysFailsForDirectoriesAndMissingParents) {
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting("folder"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting("nowhere\\file"));
    EXPECT_FALSE(fs::exists("nowhere"));
}

TEST_F(PlatformTest, CreateAlwaysDoesNotReplaceAReadOnlyFile) {
#if defined(_WIN32)
    if (RunningUnderWine()) GTEST_SKIP() << "wine leaves this to the Unix permissions, which root passes";
#endif
    WriteWholeFile("locked", "keep");
    ASSERT_TRUE(SetFileAttributesA("locked", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting("locked"));
    EXPECT_EQ("keep", ReadWholeFile("locked"));
}

// CREATE_NEW makes a file only where nothing has the name: an existing
// file, a directory and a link (dangling or not) stay as they were, and
// nothing is made where a dangling link points.
TEST_F(PlatformTest, CreateNewTakesOnlyAFreeName) {
    auto createNew = [](const char* name) {
        return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = createNew("new");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "fresh", 5, &done, nullptr));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ("fresh", ReadWholeFile("new"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, createNew("new"));
    EXPECT_EQ("fresh", ReadWholeFile("new"));
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    EXPECT_EQ(INVALID_HANDLE_VALUE, createNew("folder"));
#if !defined(_WIN32)
    fs::create_symlink("new", "to-new");
    fs::create_symlink("absent", "to-nothing");
    EXPECT_EQ(INVALID_HANDLE_VALUE, createNew("to-new"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, createNew("to-nothing"));
    EXPECT_EQ("fresh", ReadWholeFile("new"));
    EXPECT_FALSE(fs::exists("absent"));
    fs::remove("to-new");
    fs::remove("to-nothing");
#endif
}

TEST_F(PlatformTest, FileTypeTellsACharacterDevice) {
    HANDLE file = CreateForWriting("disk");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(FILE_TYPE_DISK, GetFileType(file));
    CloseHandle(file);
    file = CreateFileA(kCharacterDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(FILE_TYPE_CHAR, GetFileType(file));
    CloseHandle(file);
}

// Pieces just written count for the size and for moves, and are in the
// file before its last-write time is set: closing it changes the time no more.
TEST_F(PlatformTest, WrittenPiecesCountForSizeMovesAndTime) {
    HANDLE file = CreateForWriting("out");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const std::string content = Pattern(5000);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, content.data(), 3000, &done, nullptr));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(3000, size.QuadPart);
    ASSERT_TRUE(WriteFile(file, content.data() + 3000, 2000, &done, nullptr));
    LARGE_INTEGER move;
    move.QuadPart = -4000;
    LARGE_INTEGER now;
    ASSERT_TRUE(SetFilePointerEx(file, move, &now, FILE_CURRENT));
    EXPECT_EQ(1000, now.QuadPart);
    ASSERT_TRUE(WriteFile(file, "XY", 2, &done, nullptr));
    FILETIME local;
    ASSERT_TRUE(DosDateTimeToFileTime(0x5A8F, 0x8C5D, &local));
    FILETIME utc;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Ticks(utc), LastWriteTicks("out"));
    std::string expected = content;
    expected.replace(1000, 2, "XY");
    EXPECT_EQ(expected, ReadWholeFile("out"));
}

#if !defined(_WIN32)
// A FIFO in the way of an output file fails at once instead of waiting for
// a reader; one that is read from opens and delivers its data.
TEST_F(PlatformTest, FifoDoesNotBlock) {
    ASSERT_EQ(0, mkfifo("pipe", 0666));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateForWriting("pipe"));
    HANDLE reader = OpenForReading("pipe");
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_EQ(FILE_TYPE_PIPE, GetFileType(reader));
    HANDLE writer = CreateForWriting("pipe");
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(writer, "abc", 3, &done, nullptr));
    EXPECT_TRUE(CloseHandle(writer));
    char buffer[8];
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(3u, done);
    EXPECT_TRUE(CloseHandle(reader));
}
#endif

#if !defined(_WIN32)
// The seam's full file system takes the bytes that fit and fails the write.
TEST_F(PlatformTest, FullFileSystemTakesFewerBytes) {
    HANDLE file = CreateForWriting("out");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    g_writeFaults.bytesBeforeFull = 10;
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456", 7, &done, nullptr));
    EXPECT_EQ(7u, done);
    EXPECT_FALSE(WriteFile(file, "789ABC", 6, &done, nullptr));
    EXPECT_EQ(3u, done);
    EXPECT_FALSE(WriteFile(file, "D", 1, &done, nullptr));
    EXPECT_EQ(0u, done);
    g_writeFaults = WriteFaults{};
    CloseHandle(file);
    EXPECT_EQ("0123456789", ReadWholeFile("out"));
}
#endif

// --- Directories and attributes ------------------------------------------------

TEST_F(PlatformTest, DirectoriesAreMadeOnce) {
    EXPECT_TRUE(CreateDirectoryA("made", nullptr));
    EXPECT_TRUE(fs::is_directory("made"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("made") & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    // Something of that name exists already: the failure the plug-in tells
    // from a real one by the attributes.
    EXPECT_FALSE(CreateDirectoryA("made", nullptr));
    WriteWholeFile("file", "");
    EXPECT_FALSE(CreateDirectoryA("file", nullptr));
    EXPECT_EQ(0u, GetFileAttributesA("file") & FILE_ATTRIBUTE_DIRECTORY);
    // No parents are made.
    EXPECT_FALSE(CreateDirectoryA("no\\such", nullptr));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("no"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("no\\such"));
}

// A directory an archive marks read-only still takes the files that follow.
TEST_F(PlatformTest, ReadOnlyDirectoryStillTakesFiles) {
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    SetFileAttributesA("folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
    WriteWholeFile("folder\\inside", "x");
    EXPECT_EQ("x", ReadWholeFile("folder\\inside"));
}

TEST_F(PlatformTest, ReadOnlyComesAndGoes) {
    WriteWholeFile("file", "x");
    DWORD attributes = GetFileAttributesA("file");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_EQ(0u, attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));

    ASSERT_TRUE(SetFileAttributesA("file", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesA("file") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(SetFileAttributesA("file", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(0u, GetFileAttributesA("file") & FILE_ATTRIBUTE_READONLY);
    // Bits without a meaning here change nothing (0x20 archive, 0x02 hidden).
    ASSERT_TRUE(SetFileAttributesA("file", 0x20));
    EXPECT_EQ(0u, GetFileAttributesA("file") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SetFileAttributesA("missing", FILE_ATTRIBUTE_NORMAL));
}

#if !defined(_WIN32)
// A symbolic link reads as Windows reads one: a reparse point, with the
// directory bit when it leads to a directory, also when it leads nowhere;
// deleting it removes the link, never its target.
TEST_F(PlatformTest, LinksAreReparsePoints) {
    WriteWholeFile("file", "x");
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    fs::create_symlink("file", "to-file");
    fs::create_directory_symlink("folder", "to-folder");
    fs::create_symlink("absent", "to-nothing");
    EXPECT_EQ(FILE_ATTRIBUTE_REPARSE_POINT, GetFileAttributesA("to-file"));
    EXPECT_EQ(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA("to-folder"));
    EXPECT_EQ(FILE_ATTRIBUTE_REPARSE_POINT, GetFileAttributesA("to-nothing"));
    EXPECT_EQ(0u, GetFileAttributesA("file") & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(DeleteFileA("to-file"));
    EXPECT_TRUE(DeleteFileA("to-nothing"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("to-file"));
    EXPECT_EQ("x", ReadWholeFile("file"));
    fs::remove("to-folder");
}
#endif

// Windows deletes no read-only file: its attribute must go first.
TEST_F(PlatformTest, DeletionOfFilesOnly) {
    WriteWholeFile("locked", "x");
    ASSERT_TRUE(SetFileAttributesA("locked", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFileA("locked"));
    EXPECT_TRUE(fs::exists("locked"));
    ASSERT_TRUE(SetFileAttributesA("locked", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA("locked"));
    EXPECT_FALSE(fs::exists("locked"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("locked"));

    EXPECT_FALSE(DeleteFileA("locked"));
    ASSERT_TRUE(CreateDirectoryA("folder", nullptr));
    EXPECT_FALSE(DeleteFileA("folder"));
    EXPECT_TRUE(fs::is_directory("folder"));
}

// --- Times ---------------------------------------------------------------------

struct DosTimeCase {
    WORD date;
    WORD time;
    uint64_t ticks; // 0: invalid
    const char* what;
};

class DosTimes : public ::testing::TestWithParam<DosTimeCase> {};

TEST_P(DosTimes, ConvertOrFail) {
    const DosTimeCase& c = GetParam();
    FILETIME time = {0x12345678, 0x9ABCDEF0};
    BOOL ok = DosDateTimeToFileTime(c.date, c.time, &time);
    if (c.ticks == 0) {
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(0x9ABCDEF012345678u, Ticks(time)) << c.what;
    } else {
        EXPECT_TRUE(ok) << c.what;
        EXPECT_EQ(c.ticks, Ticks(time)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosTimes,
    ::testing::Values(DosTimeCase{0x0021, 0x0000, 0x01A8E79FE1D58000, "1980-01-01 00:00:00"},
                      DosTimeCase{0x0021, 0xBF7D, 0x01A8E8690B0E1300, "1980-01-01 23:59:58"},
                      DosTimeCase{0xFF9F, 0xBF7D, 0x023868B866D29300, "2107-12-31 23:59:58"},
                      DosTimeCase{0x005D, 0x0000, 0x01A915FCA834C000, "1980-02-29, a leap day"},
                      DosTimeCase{0x285D, 0x645C, 0x01BF82B162519800, "2000-02-29 12:34:56"},
                      DosTimeCase{0x0001, 0x0000, 0, "month 0"}, DosTimeCase{0x01A1, 0x0000, 0, "month 13"},
                      DosTimeCase{0x01E1, 0x0000, 0, "month 15"}, DosTimeCase{0x0020, 0x0000, 0, "day 0"},
                      DosTimeCase{0x005E, 0x0000, 0, "30 February"}, DosTimeCase{0x009F, 0x0000, 0, "31 April"},
                      DosTimeCase{0x0021, 0xC000, 0, "hour 24"}, DosTimeCase{0x0021, 0x0780, 0, "minute 60"},
                      DosTimeCase{0x0021, 0x001E, 0, "second 60"}, DosTimeCase{0x0021, 0x001F, 0, "second 62"},
                      DosTimeCase{0x0000, 0x0000, 0, "all zero"}));

// 29 February of 1981: Windows rejects the day; wine rolls it over to 1 March.
TEST(DosTime, NoLeapDayOutsideLeapYears) {
#if defined(_WIN32)
    if (RunningUnderWine()) GTEST_SKIP() << "wine accepts 29 February in every year";
#endif
    FILETIME time;
    EXPECT_FALSE(DosDateTimeToFileTime(0x025D, 0, &time)); // 1981
    EXPECT_FALSE(DosDateTimeToFileTime(0xF05D, 0, &time)); // 2100, a century
    EXPECT_TRUE(DosDateTimeToFileTime(0x405D, 0, &time));  // 2012
}

// The zone's offset is whole minutes within a day, and the ticks below a
// second survive the conversion.
TEST(LocalTime, OffsetIsWholeMinutesAndKeepsFractions) {
    FILETIME local;
    ASSERT_TRUE(DosDateTimeToFileTime(0x5021, 0x6000, &local)); // 2020-01-01 12:00
    local = FromTicks(Ticks(local) + 1234567);
    FILETIME utc;
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    int64_t offset = static_cast<int64_t>(Ticks(local) - Ticks(utc));
    EXPECT_EQ(0, offset % (60 * int64_t{kTicksPerSecond}));
    EXPECT_LE(std::abs(offset), 14 * 3600 * int64_t{kTicksPerSecond});
    EXPECT_EQ(1234567u, Ticks(utc) % kTicksPerSecond);
}

#if !defined(_WIN32)
// A zone with daylight saving: each date gets the offset in force on it.
TEST(LocalTime, EachDateGetsItsOwnOffset) {
    std::string saved = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    bool hadZone = std::getenv("TZ") != nullptr;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    struct Case {
        WORD date;
        int64_t offsetHours;
    };
    for (Case c : {Case{0x5021, 1} /* 2020-01-01 */, Case{0x50E1, 2} /* 2020-07-01 */}) {
        FILETIME local;
        ASSERT_TRUE(DosDateTimeToFileTime(c.date, 0x6000, &local));
        FILETIME utc;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        EXPECT_EQ(c.offsetHours * 3600 * int64_t{kTicksPerSecond}, static_cast<int64_t>(Ticks(local) - Ticks(utc)));
    }
    if (hadZone) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
#endif

uint64_t LastWriteTicks(const char* name) {
#if defined(_WIN32)
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME written = {};
    GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    return Ticks(written);
#else
    struct stat status;
    if (stat(name, &status) != 0) return 0;
    constexpr uint64_t kUnixEpochTicks = 116'444'736'000'000'000;
    return kUnixEpochTicks + uint64_t(status.st_mtim.tv_sec) * kTicksPerSecond + uint64_t(status.st_mtim.tv_nsec) / 100;
#endif
}

// DOS time to the file and back, to the 100 ns tick, with the other times
// left alone; a zero time changes nothing.
TEST_F(PlatformTest, LastWriteTimeRoundTrips) {
    HANDLE file = CreateForWriting("stamped");
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    for (WORD date : {WORD{0x0021}, WORD{0x5A8F}, WORD{0xFF9F}}) {
        FILETIME local;
        ASSERT_TRUE(DosDateTimeToFileTime(date, 0x8C5D, &local));
        FILETIME utc;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        utc = FromTicks(Ticks(utc) + 1234567);
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
        EXPECT_EQ(Ticks(utc), LastWriteTicks("stamped")) << date;
    }
    uint64_t before = LastWriteTicks("stamped");
    FILETIME zero = {0, 0};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &zero));
    EXPECT_EQ(before, LastWriteTicks("stamped"));
    CloseHandle(file);
    EXPECT_EQ(before, LastWriteTicks("stamped"));
}

// --- Code pages ------------------------------------------------------------------

// What Windows makes of each OEM 437 byte from 0x80 on (the lower half is
// ASCII both sides): the same character in 1252 where it has one, its
// best-fit look-alike where it has none.
constexpr uint8_t kExpectedOemHigh[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  0x83, // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, // A0
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, '+',  '+',  0xA6, 0xA6, '+',  '+',  '+',  '+',  '+',  // B0
    '+',  '-',  '-',  '+',  '-',  '+',  0xA6, 0xA6, '+',  '+',  '-',  '-',  0xA6, '-',  '+',  '-',  // C0
    '-',  '-',  '-',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  0xA6, '_',  0xA6, 0xA6, 0xAF, // D0
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',  'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',  // E0
    '=',  0xB1, '=',  '=',  '(',  ')',  0xF7, 0x98, 0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, 0xA6, 0xA0, // F0
};

class OemConversion : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "the system's code pages are not 437 and 1252";
#endif
    }
};

TEST_F(OemConversion, EveryByteInPlace) {
    for (int oem = 1; oem < 256; ++oem) {
        char text[2] = {static_cast<char>(oem), 0};
        ASSERT_TRUE(OemToCharA(text, text));
        uint8_t expected = oem < 0x80 ? static_cast<uint8_t>(oem) : kExpectedOemHigh[oem - 0x80];
        EXPECT_EQ(expected, static_cast<uint8_t>(text[0])) << std::hex << "OEM byte 0x" << oem;
        EXPECT_EQ(0, text[1]);
    }
}

TEST_F(OemConversion, WholeStringIntoAnotherBuffer) {
    const char oem[] = "\x84rger\\\x9A" "ber\\\xC4\xC4 \xE0\xE1.txt";
    char ansi[sizeof oem + 4];
    std::memset(ansi, '#', sizeof ansi);
    ASSERT_TRUE(OemToCharA(oem, ansi));
    EXPECT_STREQ("\xE4rger\\\xDC" "ber\\-- a\xDF.txt", ansi);
    EXPECT_EQ('#', ansi[sizeof oem]);
}

} // namespace
