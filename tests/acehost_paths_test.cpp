// acehost with paths in any script: the archive, its volumes, --volumes, -C
// and the patterns, though the plug-in itself takes ANSI names only.
#include <gtest/gtest.h>

#include "acehost_run.h"
#include "support/archive_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using acewrite::Archive;
using acewrite::Bytes;

namespace {

fs::path Utf8Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Bytes Varied(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
    return data;
}

// A set of three volumes: "über.txt" (its name in the OEM code page) and
// spans.bin across all three. The first two lie in a directory whose name
// no ANSI code page holds, the third in another one, for --volumes.
class HostPaths : public ::testing::Test {
protected:
    TempDir dir;
    fs::path home = fs::path(dir.Path()) / Utf8Path("Загрузки 日本語");
    fs::path elsewhere = fs::path(dir.Path()) / Utf8Path("другие 卷");
    std::string first, third;

    void SetUp() override {
        Archive archive;
        archive.volumeDataLimit = 3000;
        archive.entries.push_back(acewrite::StoredFile("\x81" "ber.txt", Bytes{'u'}));
        archive.entries.push_back(acewrite::StoredFile("spans.bin", Varied(7000)));
        std::vector<std::string> volumes = acewrite::WriteArchive(dir.File("set.ace"), archive);
        ASSERT_EQ(volumes.size(), 3u);
        fs::create_directories(home);
        fs::create_directories(elsewhere);
        fs::rename(volumes[0], home / Utf8Path("архив.ace"));
        fs::rename(volumes[1], home / Utf8Path("архив.C00"));
        fs::rename(volumes[2], elsewhere / Utf8Path("архив.C01"));
        first = Utf8(home / Utf8Path("архив.ace"));
        third = Utf8(home / Utf8Path("архив.C01"));
#if !defined(_WIN32)
        // Where acehost makes its private directory of names for the plug-in.
        fs::create_directories(privateBase);
        setenv("TMPDIR", privateBase.c_str(), 1);
#endif
    }
#if !defined(_WIN32)
    void TearDown() override {
        unsetenv("TMPDIR");
        EXPECT_TRUE(fs::is_empty(privateBase)) << "acehost left its private directory behind";
    }
    fs::path privateBase = fs::path(dir.Path()) / "tmp";
#endif
};

TEST_F(HostPaths, AnyScriptInTheArchiveVolumesDirectoryAndPatterns) {
    const std::string out = Utf8(fs::path(dir.Path()) / Utf8Path("выход 出力"));
    const std::string volumes = Utf8(elsewhere);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said; // on standard output
        std::string warned;             // on standard error
    };
    const Case cases[] = {
        {{"list", first, "--volumes", volumes},
         0,
         {"архив.ace\n", "7000        7000  2020-06-15 12:30:00  spans.bin\n", "in 3 volumes"},
         ""},
        {{"list", first, "--volumes", volumes, "--json"}, 0, {"\"path\":\"", "архив.ace\",", "другие 卷", "архив.C01\"]"}, ""},
        {{"test", first, "--volumes", volumes}, 0, {"tested    über.txt  (1 bytes)", "Tested 2 files, 7001 bytes: all OK."}, ""},
        {{"extract", first, "--volumes", volumes, "-C", out}, 0, {"Extracted 2 files, 7001 bytes."}, ""},
        // '?' is one character, whatever its size in UTF-8.
        {{"test", first, "--volumes", volumes, "?ber.txt"}, 0, {"tested    über.txt"}, ""},
        {{"test", first, "--volumes", volumes, "日本*", "*.bin"}, 1, {"tested    spans.bin"}, "no entry matches 日本*"},
        // Without --volumes the third volume is missing, and named as the set names it.
        {{"test", first}, 2, {"incomplete spans.bin"}, "next volume " + third + " not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        HostRun run = RunHost(c.args);
        EXPECT_EQ(run.status, c.status) << Said(run);
        for (const std::string& part : c.said) EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << Said(run);
        if (c.warned.empty()) {
            EXPECT_EQ(run.err, "") << Said(run);
        } else {
            EXPECT_NE(run.err.find(c.warned), std::string::npos) << Said(run);
        }
    }
    std::ifstream spans(Utf8Path(out) / "spans.bin", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(spans)), std::istreambuf_iterator<char>());
    const Bytes expected = Varied(7000);
    EXPECT_EQ(data, std::string(expected.begin(), expected.end()));
}

#if !defined(_WIN32)
// POSIX allows what no Windows name holds: a '\' inside a name (the
// plug-in's separator), and paths longer than the plug-in's 511 bytes.
TEST_F(HostPaths, NamesOnlyPosixAllows) {
    fs::path backslash = fs::path(dir.Path()) / "a\\b";
    fs::path deep = fs::path(dir.Path());
    for (int i = 0; i < 6; ++i) deep /= std::string(100, static_cast<char>('a' + i));
    for (const fs::path& place : {backslash, deep}) {
        SCOPED_TRACE(place.string().substr(0, 80));
        fs::create_directories(place);
        for (const char* name : {"архив.ace", "архив.C00"}) fs::copy_file(home / Utf8Path(name), place / Utf8Path(name));
        fs::copy_file(elsewhere / Utf8Path("архив.C01"), place / Utf8Path("архив.C01"));
        HostRun run = RunHost({"test", Utf8(place / Utf8Path("архив.ace"))});
        EXPECT_EQ(run.status, 0) << Said(run);
        EXPECT_NE(run.out.find("Tested 2 files, 7001 bytes: all OK."), std::string::npos) << Said(run);
        run = RunHost({"list", Utf8(place / Utf8Path("архив.ace")), "--json"});
        EXPECT_EQ(run.status, 0) << Said(run);
        EXPECT_NE(run.out.find("архив.C01\"]"), std::string::npos) << Said(run);
    }
}
#endif

} // namespace
