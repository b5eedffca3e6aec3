#include "stdout_output.h"

#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace acehost {
namespace {

std::string g_scratch; // command-line text form; empty when none was made

} // namespace

bool EnterScratchDirectory() {
    std::string reason;
    g_scratch = MakeScratchDirectory(reason);
    if (g_scratch.empty() || !ChangeDirectory(g_scratch)) {
        ReportFailure("cannot make a temporary directory to extract into: " + reason);
        g_scratch.clear();
        return false;
    }
    BinaryStandardOutput();
    return true;
}

void PipeEntry(const std::string& ansiName, bool whole) {
    // Read back through the platform layer, which spells the plug-in's names as it wrote them.
    HANDLE file = whole ? CreateFileA(ansiName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                        : INVALID_HANDLE_VALUE;
    if (whole && file == INVALID_HANDLE_VALUE) ReportFailure("cannot read back " + DisplayName(ansiName) + ": " + OpenProblem(ansiName));
    if (file != INVALID_HANDLE_VALUE) {
        static char buffer[64 * 1024];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) std::fwrite(buffer, 1, got, stdout);
        CloseHandle(file);
        std::fflush(stdout);
    }
    // The plug-in leaves read-only files so; Windows refuses to delete those.
    SetFileAttributesA(ansiName.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(ansiName.c_str());
}

void LeaveScratchDirectory() {
    if (g_scratch.empty()) return;
    ChangeDirectory(g_session.startDirectory);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(g_scratch), ignored);
    g_scratch.clear();
}

} // namespace acehost
