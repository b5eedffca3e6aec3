// Names that try to leave the target directory, names too long for the
// output name, and names with bytes above 0x7F: nothing may appear outside
// the target directory, and a refused name is reported before the host
// hears of any output.
#include "extract_fixture.h"

namespace extract_test {
namespace {

using acewrite::Directory;
using acewrite::StoredFile;

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct NameCase {
    std::string stored;
    bool keepPaths;
    bool directory;
    bool refused;
    std::string created; // inside the target, '/'-separated, when not refused
};

class ExtractHostile : public ExtractTest {
protected:
    // Everything in root except what lies inside the target directory.
    std::vector<std::string> Outside() const {
        std::vector<std::string> names = Tree(root_.Path());
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& name) { return name.rfind("out/", 0) == 0; }),
                    names.end());
        return names;
    }

    void ClearOutput() {
        for (const fs::directory_entry& entry : fs::directory_iterator(out_)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(entry.path());
        }
    }

    // Extracts the entry, then a harmless "ok", and checks what appeared.
    void Check(const NameCase& c) {
        SCOPED_TRACE(c.stored + (c.keepPaths ? " (paths kept)" : " (flat)"));
        ClearOutput();
        host_.Clear();
        acewrite::Entry entry = c.directory ? Directory(c.stored) : StoredFile(c.stored, BytesOf("evil"));
        const std::string archive = Write(Plain({entry, StoredFile("ok", BytesOf("ok"))}));
        const std::vector<std::string> before = Outside();
        const std::string escaped = root_.Path().filename().string() + "-evil";
        Extract(archive, c.keepPaths);

        // Nothing new next to the target directory, nor next to its parent.
        EXPECT_EQ(Outside(), before);
        EXPECT_FALSE(fs::exists(root_.Path().parent_path() / escaped));

        std::string output = c.stored;
        if (!c.keepPaths && output.rfind('\\') != std::string::npos) output = output.substr(output.rfind('\\') + 1);
        std::vector<std::string> trace = host_.Trace();
        if (c.refused) {
            ASSERT_GE(trace.size(), 3u);
            EXPECT_EQ(trace[1], "SelectEntry " + c.stored);
            EXPECT_EQ(trace[2], "ReportError 10 " + output); // before AnnounceOutput
            EXPECT_EQ(Output(), (std::vector<std::string>{"ok"}));
        } else {
            EXPECT_TRUE(host_.Reports().empty());
            EXPECT_TRUE(fs::exists(out_ / c.created));
            EXPECT_EQ(Contents("ok"), BytesOf("ok"));
        }
    }
};

TEST_F(ExtractHostile, NamesThatLeaveTheTargetAreRefused) {
    const std::string escaped = root_.Path().filename().string() + "-evil";
    const std::string root = root_.Path().generic_string(); // "/tmp/..." or "C:/users/..."
    const std::string rootNoDrive = root.size() > 1 && root[1] == ':' ? root.substr(2) : root;

    const std::vector<NameCase> cases = {
        // Absolute, in both separator styles, with and without a drive.
        {rootNoDrive + "/abs1", true, false, true, ""},
        {Backslashed(rootNoDrive) + "\\abs2", true, false, true, ""},
        {root + "/abs3", true, false, true, ""},
        {Backslashed(root) + "\\abs4", true, false, true, ""},
        {"c:abs5", true, false, true, ""},
        {"Z:\\abs6", true, false, true, ""},
        {"\\\\server\\share\\abs7", true, false, true, ""},
        {Backslashed(rootNoDrive) + "\\absdir", true, true, true, ""},
        // A '/' behind the last '\': the flat name itself is absolute.
        {"sub\\" + rootNoDrive + "/abs8", false, false, true, ""},
        // Climbing out, with either separator, at the start, in the middle, at the end.
        {"..\\" + escaped, true, false, true, ""},
        {"../" + escaped, true, false, true, ""},
        {"..\\..\\" + escaped, true, false, true, ""},
        {"a\\..\\..\\" + escaped, true, false, true, ""},
        {"a/../../" + escaped, true, false, true, ""},
        {"a\\.\\..\\..\\" + escaped, true, false, true, ""},
        {"a\\..", true, false, true, ""},
        {"..", true, false, true, ""},
        {"..\\" + escaped, true, true, true, ""},
        {"a/../../" + escaped, false, false, true, ""}, // '/' is not stripped
        // Harmless look-alikes stay inside.
        {"..\\ok-flat", false, false, false, "ok-flat"},
        {"..x", true, false, false, "..x"},
        {"x..y", true, false, false, "x..y"},
        {".\\dot", true, false, false, "dot"},
    };
    for (const NameCase& c : cases) Check(c);
}

// Windows takes these names for devices, in any directory and case, with
// any extension and with spaces before it: the Windows build refuses them
// before the host hears of any output (nul would swallow the data, com1
// would write to a port). Elsewhere they are plain names.
TEST_F(ExtractHostile, WindowsDeviceNames) {
#if defined(_WIN32)
    constexpr bool kDevices = true;
#else
    constexpr bool kDevices = false;
#endif
    struct DeviceCase {
        std::string stored;
        bool directory;
        bool device;
        std::string created; // '/'-separated, where it is no device
    };
    const std::vector<DeviceCase> cases = {
        {"con", false, true, "con"},
        {"NUL.txt", false, true, "NUL.txt"},
        {"dir\\Aux.tar.gz", false, true, "dir/Aux.tar.gz"},
        {"prn", true, true, "prn"},
        {"com1", false, true, "com1"},
        {"COM9.log", false, true, "COM9.log"},
        {"lpt1\\inside", false, true, "lpt1/inside"},
        {"Lpt9.", false, true, "Lpt9."},
        {"con .txt", false, true, "con .txt"},
        {"nul  ", false, true, "nul  "},
        // Look-alikes are plain names everywhere.
        {"con1", false, false, "con1"},
        {"console.txt", false, false, "console.txt"},
        {"com10", false, false, "com10"},
        {"lpt", false, false, "lpt"},
        {"xnul", false, false, "xnul"},
        {"dir\\nul_", false, false, "dir/nul_"},
    };
    // A name with a directory part comes after its directory's entry.
    // reported: the name as the host is told it (ANSI), when not the stored one.
    auto check = [&](const DeviceCase& c, std::string reported = {}) {
        if (reported.empty()) reported = c.stored;
        SCOPED_TRACE(c.stored);
        ClearOutput();
        host_.Clear();
        std::vector<acewrite::Entry> entries;
        const size_t separator = c.stored.rfind('\\');
        if (separator != std::string::npos) entries.push_back(Directory(c.stored.substr(0, separator)));
        entries.push_back(c.directory ? Directory(c.stored) : StoredFile(c.stored, BytesOf("data")));
        entries.push_back(StoredFile("ok", BytesOf("ok")));
        Extract(Write(Plain(entries)));
        const std::vector<std::string> trace = TraceOf({"AnnounceOutput", "ReportError"});
        std::string created = c.created;
#if defined(_WIN32)
        // Windows drops the spaces and dots at the end of a name.
        while (!created.empty() && (created.back() == '.' || created.back() == ' ')) created.pop_back();
#endif
        EXPECT_EQ(Contents("ok"), BytesOf("ok"));
        if (kDevices && c.device) {
            // Refused before the host hears of it; nothing of its name appears.
            EXPECT_NE(std::find(trace.begin(), trace.end(), "ReportError 10 " + reported), trace.end());
            EXPECT_EQ(std::find(trace.begin(), trace.end(), "AnnounceOutput " + reported), trace.end());
            const std::vector<std::string> output = Output();
            EXPECT_EQ(std::find(output.begin(), output.end(), created), output.end());
            return;
        }
        EXPECT_TRUE(host_.Reports().empty());
        EXPECT_TRUE(fs::exists(out_ / created));
    };
    for (const DeviceCase& c : cases) check(c);
    // The superscript digits of code page 1252 (here from the OEM 0xFD, ²)
    // make port names too.
    if (kDevices) check({"com\xFD.txt", false, true, ""}, "com\xB2.txt");
}

// A name that does not fit the 512-byte output name is refused, not cut.
TEST_F(ExtractHostile, LongNames) {
    for (size_t length : {512u, 600u, 2000u}) {
        SCOPED_TRACE(length);
        ClearOutput();
        host_.Clear();
        const std::string name = std::string(200, 'a') + "\\" + std::string(length - 201, 'b');
        Extract(Write(Plain({StoredFile(name, BytesOf("x")), StoredFile("ok", BytesOf("ok"))})), true);
        ASSERT_GE(host_.calls.size(), 3u);
        EXPECT_EQ(host_.calls[2].service, "ReportError");
        EXPECT_EQ(host_.calls[2].numbers[0], ACE_CREATE_FAILED);
        EXPECT_EQ(host_.calls[2].text, name.substr(0, 511));
        EXPECT_EQ(Output(), (std::vector<std::string>{"ok"}));
    }
    // Flat, only the last part has to fit.
    Check({std::string(700, 'd') + "\\short", false, false, false, "short"});
}

// Every byte above 0x7F in a name (OEM code page): the files land in the
// target directory or, where the file system takes no such name, are
// reported; nothing appears elsewhere.
TEST_F(ExtractHostile, HighBytes) {
    std::vector<acewrite::Entry> entries;
    for (int first = 0x80; first < 0x100; first += 32) {
        std::string name = "n";
        for (int byte = first; byte < first + 32; ++byte) name += static_cast<char>(byte);
        entries.push_back(StoredFile(name, BytesOf("x")));
    }
    const std::string archive = Write(Plain(entries));
    const std::vector<std::string> before = Outside();
    Extract(archive);
    std::vector<int32_t> reports = host_.Reports();
    EXPECT_EQ(reports, std::vector<int32_t>(reports.size(), ACE_CREATE_FAILED));
    EXPECT_EQ(Output().size() + reports.size(), entries.size());
#if !defined(_WIN32)
    EXPECT_TRUE(reports.empty());
#endif
    EXPECT_EQ(Outside(), before);
}

} // namespace
} // namespace extract_test
