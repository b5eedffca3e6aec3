#include "services.h"

#include "pattern.h"
#include "progress.h"
#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include "platform/platform.h"

#if defined(_WIN32)
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

#include <cstdio>
#include <cstring>

namespace acehost {
namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The archive path the plug-in hands to RequestNextVolume holds 512 bytes.
constexpr size_t kPathSize = 512;

bool IsFile(const std::string& ansi) {
    DWORD attributes = GetFileAttributesA(ansi.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& ansi) {
    DWORD attributes = GetFileAttributesA(ansi.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string BaseName(const std::string& path) {
    size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// A question on the terminal; the answer's first character, or 0 when the
// input ended or Ctrl-C came.
char Ask(const std::string& question, const char* choices) {
    for (;;) {
        ClearProgressLine();
        std::printf("%s", question.c_str());
        std::fflush(stdout);
        std::string answer;
        if (!ReadLine(answer)) {
            std::printf("\n");
            return 0;
        }
        if (answer.size() == 1 && std::strchr(choices, answer[0])) return answer[0];
    }
}

// The request's items carry the patterns; every pattern that matches is
// marked, so that patterns that select nothing can be named at the end.
int32_t ACE_CALL SelectEntry(ExtractRequest* request, const char* name) {
    if (request->itemCount <= 0) return 1;
    bool selected = false;
    for (int32_t i = 0; i < request->itemCount; ++i) {
        if (!PatternSelects(request->items[i].itemName, name)) continue;
        selected = true;
        if (static_cast<size_t>(i) < g_session.patternUsed.size()) g_session.patternUsed[i] = true;
    }
    return selected ? 1 : 0;
}

// The plug-in creates no parent directories; the host makes them here,
// through the platform layer so that names follow its conventions. The
// plug-in has refused absolute and ".." names before it announces one.
int32_t ACE_CALL AnnounceOutput(const char* outputName) {
    std::string name = outputName;
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] != '\\' && name[i] != '/') continue;
        std::string parent = name.substr(0, i);
        if (!IsDirectory(parent)) CreateDirectoryA(parent.c_str(), nullptr);
    }
    return 0;
}

// The plug-in's register is the un-inverted reflected CRC-32; libdeflate's
// and zlib's crc32 invert before and after.
uint32_t ACE_CALL UpdateCrc(uint32_t crc, const void* data, uint32_t count) {
    if (count == 0) return crc;
#if defined(_WIN32)
    return ~static_cast<uint32_t>(::crc32(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), count));
#else
    return ~libdeflate_crc32(~crc, data, count);
#endif
}

// The user allowed replacing name. Windows refuses to create a file over a
// read-only one, and (the plug-in creating with normal attributes) over a
// hidden or system one, so those attributes go first.
int32_t Replace(const std::string& name) {
    constexpr DWORD kHidden = 0x02, kSystem = 0x04; // the POSIX layer keeps neither
    constexpr DWORD kRefusing = FILE_ATTRIBUTE_READONLY | kHidden | kSystem;
    DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kRefusing))
        SetFileAttributesA(name.c_str(), attributes & ~kRefusing);
    return 'Y';
}

// An MS-DOS date (high 16 bits) and time as "YYYY-MM-DD HH:MM".
std::string DosTimeText(uint32_t dosTime) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", (dosTime >> 25) + 1980, (dosTime >> 21) & 15,
                  (dosTime >> 16) & 31, (dosTime >> 11) & 31, (dosTime >> 5) & 63);
    return text;
}

int32_t ACE_CALL ConfirmOutput(const char* outputName, uint32_t size, uint32_t dosTime) {
    constexpr int32_t kYes = 'Y';
    std::string name = outputName;
    std::string shown = DisplayName(name);
    // Replacing the archive (or the volume) being read would destroy it while it is read.
    if (SameFile(name, g_session.archiveAnsi) || SameFile(name, g_session.currentVolume)) {
        ReportWarning(shown + " is the archive being read; not overwritten");
        return ACE_CONFIRM_NO;
    }
    if (!IsFile(name)) return kYes; // new, or a directory that the plug-in will fail to replace
    switch (g_session.overwrite) {
    case Overwrite::All: return Replace(name);
    case Overwrite::None: SkipEntry(name); return ACE_CONFIRM_NO;
    case Overwrite::Ask: break;
    }
    if (!g_session.interactive) {
        ReportWarning(shown + " exists; not overwritten (no terminal to ask; --overwrite all replaces)");
        return ACE_CONFIRM_NO;
    }
    std::string question = "Overwrite " + shown + " with the archive's " + std::to_string(size) + " bytes of " +
                           DosTimeText(dosTime) + "? [y]es/[n]o/[A]ll/[N]one/[q]uit: ";
    switch (Ask(question, "ynANq")) {
    case 'y': return Replace(name);
    case 'A': g_session.overwrite = Overwrite::All; return Replace(name);
    case 'N': g_session.overwrite = Overwrite::None; [[fallthrough]];
    case 'n': SkipEntry(name); return ACE_CONFIRM_NO;
    default: // q, or no answer: stop the run
        g_session.quit = true;
        return ACE_CONFIRM_CANCEL;
    }
}

int32_t ACE_CALL PollAbort() { return Interrupted() || g_session.quit ? 1 : 0; }

int32_t ACE_CALL CancelNotice() { return 0; }

int32_t ACE_CALL BeginEntry(int32_t mode, const char* outputName) {
    StartEntry(mode, outputName);
    return 0;
}

int32_t ACE_CALL ReportProgress(uint32_t done, uint32_t) {
    AdvanceEntry(done);
    return 0;
}

int32_t ACE_CALL ReportError(int32_t code, const char* text) {
    if (!g_session.planning) ReportFailure(DescribeReport(code, text), code);
    return 0;
}

// The volume under the name the plug-in derived, or with its extension in
// the other letter case (a.C00 copied to a POSIX disk as a.c00).
bool FindVolume(std::string& name) {
    if (IsFile(name)) return true;
    std::string other = name;
    size_t dot = other.find_last_of('.');
    size_t separator = other.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    for (size_t i = dot + 1; i < other.size(); ++i) {
        char& c = other[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!IsFile(other)) return false;
    name = other;
    return true;
}

// Writes name into the plug-in's 512-byte path; false when it does not fit.
bool Rewrite(char* path, const std::string& name) {
    if (name.size() >= kPathSize) return false;
    std::memcpy(path, name.c_str(), name.size() + 1);
    g_session.currentVolume = name;
    return true;
}

int32_t ACE_CALL RequestNextVolume(char* path) {
    // Where the volume may be: as named (beside the volume before it), beside
    // the first volume (when an earlier one came from elsewhere), in --volumes.
    std::string wanted = path;
    std::string found = wanted;
    if (FindVolume(found)) return Rewrite(path, found) ? 1 : 0;
    size_t archiveSeparator = g_session.archiveAnsi.find_last_of("\\/");
    if (archiveSeparator != std::string::npos) {
        found = g_session.archiveAnsi.substr(0, archiveSeparator + 1) + BaseName(wanted);
        if (FindVolume(found) && Rewrite(path, found)) return 1;
    }
    if (!g_session.volumesAnsi.empty()) {
        found = g_session.volumesAnsi + kSeparator + BaseName(wanted);
        if (FindVolume(found) && Rewrite(path, found)) return 1;
    }
    std::string shown = DisplayName(wanted);
    if (!g_session.interactive) {
        ReportWarning("next volume " + shown + " not found; the entry continued there is incomplete" +
                      (g_session.volumesAnsi.empty() ? " (--volumes DIR names where the volumes are)" : ""));
        return 0;
    }
    for (;;) {
        ClearProgressLine();
        std::printf("Next volume %s not found.\nPath of the volume or its directory (Enter skips it): ", shown.c_str());
        std::fflush(stdout);
        std::string answer, ansi;
        if (!ReadLine(answer)) return 0; // Ctrl-C or the end of the input
        if (answer.empty()) {
            ReportWarning("volume " + shown + " skipped; the entry continued there is incomplete");
            return 0;
        }
        // A relative answer is meant from where acehost started, not from -C.
        if (!ArgumentToAnsi(AbsolutePath(answer, g_session.startDirectory), ansi)) {
            std::printf("That name cannot be given to the plug-in (characters outside code page 1252).\n");
            continue;
        }
        if (IsDirectory(ansi)) ansi += kSeparator + BaseName(wanted);
        if (!FindVolume(ansi)) {
            std::printf("%s not found.\n", DisplayName(ansi).c_str());
            continue;
        }
        if (Rewrite(path, ansi)) return 1;
        std::printf("That path is too long (the plug-in takes at most %zu bytes).\n", kPathSize - 1);
    }
}

} // namespace

HostServices MakeServices() {
    HostServices services;
    std::memset(&services, 0, sizeof services);
    services.SelectEntry = SelectEntry;
    services.AnnounceOutput = AnnounceOutput;
    services.UpdateCrc = UpdateCrc;
    services.ConfirmOutput = ConfirmOutput;
    services.PollAbort = PollAbort;
    services.CancelNotice = CancelNotice;
    services.BeginEntry = BeginEntry;
    services.ReportProgress = ReportProgress;
    services.ReportError = ReportError;
    services.RequestNextVolume = RequestNextVolume;
    return services;
}

} // namespace acehost
