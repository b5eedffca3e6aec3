#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

#if defined(_WIN32)
#include <windows.h>
static int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
// No process of that id, or one that has ended and is only still held open.
static bool ProcessGone(int id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
static int ProcessId() { return ::getpid(); }
static bool ProcessGone(int id) { return ::kill(id, 0) != 0 && errno == ESRCH; }
#endif

FuzzAnswers g_fuzzAnswers;

namespace {

int32_t g_polls = 0;
uint32_t g_selectIndex = 0;
uint32_t g_confirmIndex = 0;

[[noreturn]] void Broken(const char* what, const char* detail) {
    std::fprintf(stderr, "fuzz property broken: %s: %s\n", what, detail ? detail : "(null)");
    std::abort();
}

// An output name must stay below the current directory.
void CheckRelative(const char* name) {
    std::string_view text(name);
    if (text.empty()) return;
    if (text[0] == '\\' || text[0] == '/' || (text.size() > 1 && text[1] == ':')) Broken("absolute output name", name);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..") Broken("output name with ..", name);
        start = end + 1;
    }
}

int32_t ACE_CALL SelectEntry(ExtractRequest*, const char*) {
    uint32_t index = g_selectIndex++;
    return (g_fuzzAnswers.selectMask >> (index % 32)) & 1u;
}
int32_t ACE_CALL AnnounceOutput(const char* name) {
    CheckRelative(name);
    return 0;
}
int32_t ACE_CALL ConfirmOutput(const char* name, uint32_t, uint32_t) {
    CheckRelative(name);
    uint32_t index = g_confirmIndex++;
    return ((g_fuzzAnswers.refuseMask >> (index % 32)) & 1u) ? 'N' : 'Y';
}
int32_t ACE_CALL PollAbort() {
    int32_t poll = g_polls++;
    if (poll >= kPollLimit) return 1;
    return g_fuzzAnswers.abortAfterPolls >= 0 && poll >= g_fuzzAnswers.abortAfterPolls;
}
int32_t ACE_CALL BeginEntry(int32_t mode, const char*) {
    if (mode < 0 || mode > 2) Broken("BeginEntry mode", nullptr);
    return 0;
}
int32_t ACE_CALL ReportError(int32_t code, const char* text) {
    if (code < 0 || code > 10 || code == 2 || code == 3) Broken("report code", nullptr);
    // Names and paths come with codes 0, 1, 8, 9 and 10; 5, 6 and 7 have no
    // text; 4 has either.
    const bool named = code == 0 || code == 1 || code == 8 || code == 9 || code == 10;
    if (named && text == nullptr) Broken("report without its text", nullptr);
    if ((code == 5 || code == 6 || code == 7) && text != nullptr) Broken("report with a text", text);
    if (text != nullptr) {
        size_t length = 0;
        while (length < 1200 && text[length] != 0) ++length;
        if (length == 1200) Broken("unterminated report text", nullptr);
    }
    return 0;
}
int32_t ACE_CALL RequestNextVolume(char* path) {
    if (std::memchr(path, 0, ACE_ARCHIVE_PATH_SIZE) == nullptr) Broken("unterminated volume path", nullptr);
    return g_fuzzAnswers.nextVolume;
}

} // namespace

void InstallFuzzHost() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    HostServices services = DefaultServices(); // the real CRC; progress and notices ignored
    services.SelectEntry = SelectEntry;
    services.AnnounceOutput = AnnounceOutput;
    services.ConfirmOutput = ConfirmOutput;
    services.PollAbort = PollAbort;
    services.BeginEntry = BeginEntry;
    services.ReportError = ReportError;
    services.RequestNextVolume = RequestNextVolume;
    InstallServices(services);
}

void ResetFuzzHost(const FuzzAnswers& answers) {
    g_fuzzAnswers = answers;
    g_polls = 0;
    g_selectIndex = 0;
    g_confirmIndex = 0;
}

namespace {

std::string& ScratchPath() {
    static std::string path;
    return path;
}

// Removes a file or a directory tree, also what was made read-only (which
// Windows refuses to delete, a file as much as a directory).
void RemoveTree(const fs::path& root) {
    std::error_code error;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root, error))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root, error);
}

// The scratch directory goes with the process (the current directory may
// lie inside it, so step out first).
void RemoveScratch() {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    RemoveTree(ScratchPath());
}

// Scratch directories of processes that ended without removing theirs
// (acefuzz-PID-N: atoi reads the PID).
void RemoveLeftScratch() {
    std::error_code error;
    const std::string prefix = "acefuzz-";
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const int id = std::atoi(name.c_str() + prefix.size());
        if (id > 0 && ProcessGone(id)) RemoveTree(entry.path());
    }
}

} // namespace

const std::string& ScratchDir() {
    std::string& path = ScratchPath();
    if (path.empty()) {
        RemoveLeftScratch();
        // acefuzz-PID-N with the first N whose directory this process
        // creates: ids are reused (wine reuses small ones at once), and a
        // directory that exists belongs to another process, running or not.
        const std::string stem = (fs::temp_directory_path() / "acefuzz-").string() + std::to_string(ProcessId()) + "-";
        fs::path base = stem + "0";
        for (int n = 1; !fs::create_directory(base); ++n) base = stem + std::to_string(n);
        fs::create_directories(base / "in");
        fs::create_directories(base / "out");
        path = base.string();
        std::atexit(RemoveScratch);
    }
    return path;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = ScratchDir() + "/in/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) Broken("cannot write input", path.c_str());
    if (size > 0 && std::fwrite(data, 1, size, file) != size) Broken("short input write", path.c_str());
    std::fclose(file);
    return path;
}

void CleanOutputAndCheck() {
    fs::path base = ScratchDir();
    for (const fs::directory_entry& entry : fs::directory_iterator(base / "out")) RemoveTree(entry.path());
    if (!fs::is_empty(base / "out")) Broken("output that cannot be removed", nullptr);
    for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
        std::string name = entry.path().filename().string();
        if (name != "in" && name != "out") Broken("written outside the output directory", name.c_str());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(base / "in")) {
        std::string name = entry.path().filename().string();
        if (name != "a.ace" && name != "a.C00") Broken("written among the inputs", name.c_str());
    }
}
