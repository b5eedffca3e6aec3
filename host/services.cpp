#include "services.h"

#include "device_names.h"
#include "pattern.h"
#include "plugin_names.h"
#include "rename_output.h"
#include "progress.h"
#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"
#include "volume_header.h"

#include "platform/platform.h"

#if defined(_WIN32)
#include <zlib.h>
#else
#include <libdeflate.h>
#endif

#include <cstdio>
#include <cstring>
#include <vector>

namespace acehost {

bool IsDirectoryAnsi(const std::string& ansi) {
    DWORD attributes = GetFileAttributesA(ansi.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string BaseName(const std::string& path) {
    size_t last = path.find_last_of("\\/");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// A question on the terminal; the answer's first character, or 0 when the
// input ended or Ctrl-C came.
char Ask(const std::string& question, const char* choices) {
    for (;;) {
        ClearProgressLine();
        WriteText(stdout, question);
        std::string answer;
        if (!ReadLine(answer)) {
            WriteText(stdout, "\n");
            return 0;
        }
        if (answer.size() == 1 && std::strchr(choices, answer[0])) return answer[0];
    }
}

// The request's items carry the patterns; every pattern that matches is
// marked, so that patterns that select nothing can be named at the end.
int32_t ACE_CALL SelectEntry(ExtractRequest* request, const char* name) {
    bool selected = request->itemCount <= 0;
    const std::string shown = selected ? std::string() : AnsiToUtf8(name);
    for (int32_t i = 0; i < request->itemCount && static_cast<size_t>(i) < g_session.patterns.size(); ++i) {
        if (!PatternSelects(g_session.patterns[i], shown)) continue;
        selected = true;
        if (static_cast<size_t>(i) < g_session.patternUsed.size()) g_session.patternUsed[i] = true;
    }
    OfferEntry(name, selected || request->itemCount <= 0);
    return selected ? 1 : 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The plug-in creates no parent directories; the host makes them here,
// through the platform layer so that names follow its conventions. The
// plug-in has refused absolute and ".." names before it announces one.
// Nothing is made through a link (a reparse point) on the way: the making
// stops there, and the plug-in refuses the entry. A "." part is the
// directory before it, the extraction directory for a leading one, which
// may well be a link. The directories of an earlier name are taken as
// they were found (g_session.outputDirectories) when the name has the same
// bytes up to a separator of theirs; any other spelling is looked at again.
int32_t ACE_CALL AnnounceOutput(const char* outputName) {
    std::string name = outputName;
    NameEntry(name);
    auto directory = g_session.directories.find(name);
    if (directory != g_session.directories.end() && !g_session.options.flat) directory->second.announced = true;
    const std::string& known = g_session.outputDirectories;
    size_t same = 0;
    while (same < known.size() && same < name.size() && name[same] == known[same]) ++same;
    size_t part = 0;
    size_t directories = 0; // the length of the name's directories, up to its last separator
    bool allThere = true;
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsSeparator(name[i])) continue;
        const size_t length = i - part;
        part = i + 1;
        directories = i;
        if (length == 0 || (length == 1 && name[i - 1] == '.')) continue;
        if (i <= same && (i == known.size() || IsSeparator(known[i]))) continue;
        std::string parent = name.substr(0, i);
        DWORD attributes = GetFileAttributesA(parent.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // Windows would open the device rather than make a directory "con":
        // none is made, and the plug-in's create fails with that reason.
        if (!DeviceNamePart(parent).empty()) return 0;
        if (!CreateDirectoryA(parent.c_str(), nullptr)) allThere = false;
    }
    if (allThere && directories > 0) g_session.outputDirectories = name.substr(0, directories);
    return 0;
}

uint32_t ACE_CALL UpdateCrc(uint32_t crc, const void* data, uint32_t count) { return ContinueCrc(crc, data, count); }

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

// An existing file kept: a warning, and the entry's reason.
int32_t Keep(const std::string& text) {
    ReportWarning(text);
    PutOnEntry(EntryStatus::Skipped, text);
    return ACE_CONFIRM_NO;
}

// Kept as the user asked: the entry's row says so, no warning.
int32_t KeepOnRequest() {
    PutOnEntry(EntryStatus::Skipped, "exists");
    return ACE_CONFIRM_NO;
}

int32_t Answer(char answer, const std::string& name);

int32_t ACE_CALL ConfirmOutput(const char* outputName, uint32_t size, uint32_t dosTime) {
    constexpr int32_t kYes = 'Y';
    std::string name = outputName;
    // Nothing of that name, not even a link: a new file, and no archive.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kYes;
    std::string shown = DisplayName(name);
    // Replacing the archive (or the volume) being read would destroy it while it is read.
    if (SameFile(name, g_session.archiveAnsi) || SameFile(name, g_session.currentVolume)) {
        return Keep(shown + " is the archive being read; not overwritten");
    }
    // A directory (or a link to one) that the plug-in will fail to replace.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kYes;
    switch (g_session.overwrite) {
    case Overwrite::All: return Replace(name);
    case Overwrite::None: return KeepOnRequest();
    case Overwrite::Ask: break;
    }
    if (!g_session.interactive) {
        return Keep(shown + " exists; not overwritten (no terminal to ask; --overwrite all replaces)");
    }
    // The existing file beside the entry, so that the answer can be an informed one.
    uint64_t existingSize = 0, existingTime = 0;
    std::string existing;
    if (FileSizeAndTime(name, existingSize, existingTime))
        existing = " (" + std::to_string(existingSize) + " bytes, " + LocalTimeText(existingTime).substr(0, 16) + ")";
    std::string question = "Overwrite " + shown + existing + " with the archive's " + std::to_string(size) +
                           " bytes of " + DosTimeText(dosTime) + "? [y]es/[n]o/[A]ll/[N]one/[r]ename/[q]uit: ";
    for (;;) {
        char answer = Ask(question, "ynANrq");
        if (answer != 'r') return Answer(answer, name);
        if (StartRename(name)) return kYes;
    }
}

// An answer at the overwrite prompt other than [r]ename.
int32_t Answer(char answer, const std::string& name) {
    switch (answer) {
    case 'y': return Replace(name);
    case 'A': g_session.overwrite = Overwrite::All; return Replace(name);
    case 'N': g_session.overwrite = Overwrite::None; [[fallthrough]];
    case 'n': return KeepOnRequest();
    default: // q, or no answer: stop the run
        g_session.quit = true;
        return ACE_CONFIRM_CANCEL;
    }
}

// After a failed write (a full disk, most likely) the entries after it
// would fail one by one: the run stops, and the entries left are counted.
int32_t ACE_CALL PollAbort() { return Interrupted() || g_session.quit || g_session.writeFailed ? 1 : 0; }

int32_t ACE_CALL CancelNotice() { return 0; }

int32_t ACE_CALL BeginEntry(int32_t mode, const char* outputName) {
    StartEntry(mode, outputName);
    return 0;
}

int32_t ACE_CALL ReportProgress(uint32_t done, uint32_t total) {
    AdvanceEntry(done, total);
    return 0;
}

// Whether a report is about the current entry, and how it leaves it. The
// report's text decides where it has one: a stored name must be the
// entry's, an output name can only be the entry's being created, and a
// volume's name cuts the entry whose data went on there. Reports without a
// text belong to the stage the entry is at: a missing dictionary before its
// data, a failed write while it is written, a failed read while its data is
// still coming. A damaged block header is nobody's entry.
bool AboutCurrentEntry(int32_t code, const char* text, EntryStatus& status) {
    const EntryOutcome& entry = g_session.entry;
    if (!g_session.entryOpen || !entry.selected) return false;
    status = EntryStatus::Failed;
    switch (code) {
    case ACE_CRC_MISMATCH:
        // After a change of volume the plug-in names the entry by the header
        // that continued it.
        return text && (entry.storedName == text || (entry.begun && entry.crossedVolume));
    case ACE_UNSUPPORTED_METHOD:
    case ACE_ENTRY_ENCRYPTED: return text && entry.storedName == text;
    case ACE_CREATE_FAILED:
        if (text && LeavesTarget(text)) status = EntryStatus::Refused;
        return !entry.begun;
    case ACE_DICTIONARY_TOO_LARGE: return !entry.begun;
    case ACE_WRITE_FAILED: return entry.begun;
    case ACE_READ_FAILED: return entry.begun && !entry.dataComplete;
    case ACE_OPEN_FAILED:
    case ACE_BAD_ARCHIVE:
        // The next volume of an entry that goes on there.
        status = EntryStatus::Incomplete;
        return text && entry.begun && entry.crossedVolume;
    default: return false;
    }
}

int32_t ACE_CALL ReportError(int32_t code, const char* text) {
    if (g_session.planning) return 0;
    EntryStatus status = EntryStatus::Failed;
    if (code == ACE_BAD_ARCHIVE && !text) {
        std::string where = g_session.lastStoredName.empty() ? std::string("the first block header")
                                                             : "the block header after " + DisplayName(g_session.lastStoredName);
        std::string problem = "damaged archive: " + where + " is damaged or cut short; the entries after it are not read";
        if (g_session.options.command != Command::List) ShowDamagedHeader(problem);
        ReportFailure(problem, code);
        return 0;
    }
    std::string message = DescribeReport(code, text);
    if (code == ACE_CRC_MISMATCH && text && g_session.entryOpen && g_session.entry.storedName != text &&
        g_session.entry.begun && g_session.entry.crossedVolume)
        message = "CRC mismatch in " + DisplayName(g_session.entry.storedName) + ": its data is damaged (the next volume went on with " +
                  DisplayName(text) + ")";
    bool about = AboutCurrentEntry(code, text, status);
    // The data of an entry cut by a missing volume cannot match its CRC: not damage, but what is missing.
    if (about && code == ACE_CRC_MISMATCH && g_session.entry.status == EntryStatus::Incomplete)
        message = DisplayName(g_session.entry.storedName) + " is incomplete: " + g_session.entry.problem;
    if (about) PutOnEntry(status, status == EntryStatus::Refused ? "it points outside the target directory" : message);
    ReportFailure(message, code);
    if (code == ACE_WRITE_FAILED) g_session.writeFailed = true;
    return 0;
}

// The volume at path, or with its extension in the other letter case
// (a.C00 copied to a POSIX disk as a.c00).
bool FindVolume(std::string& name) {
    if (IsFilePath(name)) return true;
    std::string other = name;
    size_t dot = other.find_last_of('.');
    size_t separator = other.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
    for (size_t i = dot + 1; i < other.size(); ++i) {
        char& c = other[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!IsFilePath(other)) return false;
    name = other;
    return true;
}

// Writes name (PluginName made it shorter than the plug-in's archive path) into it.
void Rewrite(char* path, const std::string& name) {
    std::memcpy(path, name.c_str(), name.size() + 1);
}

int ExpectedVolume() { return (g_session.volumeNumber + 1) & 0xFF; }

// A file is taken as the next volume only when its own archive header says
// it is the one after the current volume: another volume of the set, or
// another archive, would go on with the data of some other entry.
bool IsNextVolume(const std::string& path, std::string& why) {
    std::string head, error;
    VolumeHeader header;
    if (ReadFileHead(path, ACE_HEAD_SIZE, head, error)) header = FindVolumeHeader(head);
    if (!header.found) {
        why = Printable(path) + " is no volume of an ACE archive";
        return false;
    }
    if (header.number != ExpectedVolume()) {
        why = Printable(path) + " is volume " + std::to_string(header.number) + " of a set, not volume " +
              std::to_string(ExpectedVolume()) + ", which comes next";
        return false;
    }
    return true;
}

int32_t Take(char* path, const std::string& ansi) {
    Rewrite(path, ansi);
    EnterVolume(ansi);
    if (g_session.entryOpen) g_session.entry.crossedVolume = true;
    return 1;
}

// No next volume: the entry that goes on there is incomplete, and the set
// is read no further.
int32_t Decline(const std::string& wanted, const std::string& warning) {
    ReportWarning(warning);
    g_session.volumeBeforeMissing = PathOfPluginName(g_session.currentVolume);
    g_session.missingVolume = wanted;
    PutOnEntry(EntryStatus::Incomplete, "its data goes on in " + Printable(wanted) + ", which was not read");
    return 0;
}

int32_t ACE_CALL RequestNextVolume(char* path) {
    std::string found, wanted, why;
    if (LocateNextVolume(path, found, wanted, why)) return Take(path, found);
    std::string shown = Printable(wanted);
    std::string missing = why.empty() ? "next volume " + shown + " not found" : why;
    if (!g_session.interactive)
        return Decline(wanted, missing + "; the entry continued there is incomplete" +
                                   (g_session.volumesPath.empty() ? " (--volumes DIR names where the volumes are)" : ""));
    ClearProgressLine();
    WriteText(stdout, (why.empty() ? "Next volume " + shown + " not found" : why) + ".\n");
    for (;;) {
        ClearProgressLine();
        WriteText(stdout, "Path of the volume or its directory (Enter skips it): ");
        std::string answer;
        if (!ReadLine(answer)) // Ctrl-C is told as such; the end of the input is a decline
            return Interrupted() ? 0 : Decline(wanted, "volume " + shown + " not given; the entry continued there is incomplete");
        if (answer.empty()) return Decline(wanted, "volume " + shown + " skipped; the entry continued there is incomplete");
        // A relative answer is meant from where acehost started, not from -C.
        std::string given = AbsolutePath(answer, g_session.startDirectory);
        if (IsDirectoryPath(given)) given += kSeparator + BaseName(wanted);
        if (!FindVolume(given)) {
            WriteText(stdout, Printable(given) + " not found.\n");
            continue;
        }
        std::string ansi, error;
        if (!IsNextVolume(given, why)) {
            WriteText(stdout, why + ".\n");
            continue;
        }
        if (!PluginName(given, ansi, error)) {
            WriteText(stdout, error + ".\n");
            continue;
        }
        return Take(path, ansi);
    }
}

} // namespace

bool LocateNextVolume(const std::string& derived, std::string& found, std::string& wanted, std::string& why) {
    // Where the volume may be: as named (beside the volume before it), beside
    // the first volume (when an earlier one came from elsewhere), in --volumes.
    wanted = DerivedPath(g_session.currentVolume, derived);
    std::vector<std::string> places{wanted};
    size_t archiveSeparator = g_session.archivePath.find_last_of("\\/");
    if (archiveSeparator != std::string::npos)
        places.push_back(g_session.archivePath.substr(0, archiveSeparator + 1) + BaseName(wanted));
    if (!g_session.volumesPath.empty()) places.push_back(g_session.volumesPath + kSeparator + BaseName(wanted));
    why.clear();
    for (std::string place : places)
        if (FindVolume(place) && IsNextVolume(place, why) && PluginName(place, found, why)) return true;
    return false;
}

void EnterVolume(const std::string& ansi) {
    g_session.currentVolume = ansi;
    g_session.volumesRead.push_back(PathOfPluginName(ansi));
    g_session.volumeNumber = ExpectedVolume();
}

// The plug-in's register is the un-inverted reflected CRC-32; libdeflate's
// and zlib's crc32 invert before and after.
uint32_t ContinueCrc(uint32_t crc, const void* data, uint32_t count) {
    if (count == 0) return crc;
#if defined(_WIN32)
    return ~static_cast<uint32_t>(::crc32(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), count));
#else
    return ~libdeflate_crc32(~crc, data, count);
#endif
}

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
