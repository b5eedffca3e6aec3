/*
 * Words the messages of a run and sends each one along a single path. ReportFailure and
 * ReportWarning raise their counter in g_session, then Emit stores the message and prints it to
 * standard error. DescribeReport only builds a sentence from a plug-in code and prints nothing, so
 * its result still has to be passed on. It shares LeavesTarget with the rename prompt, so both
 * judge a name alike.
 */
#include "report.h"

#include "device_names.h"
#include "plugin_names.h"
#include "progress.h"
#include "row_output.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <acereader/plugin.h>

#include <cstdio>

namespace acehost {

namespace {

void Emit(MessageLevel level, int32_t code, const std::string& text) {
    // Stored without the "error: " or "warning: " prefix, since the level is kept beside the text.
    g_session.messages.push_back({level, code, text});
    FlushRows(); // before the message, where both streams go to one place
    ClearProgressLine();
    const char* kind = level == MessageLevel::Error ? "error: " : level == MessageLevel::Warning ? "warning: " : "";
    WriteText(stderr, "acehost: " + std::string(kind) + text + "\n");
    std::fflush(stderr);
}

// Why a file the plug-in could not open fails, asked of the system again
// (the plug-in reports only that it failed).
std::string OpenFailureReason(const char* ansi) {
    if (!ansi) return {};
    std::string reason = OpenProblem(ansi);
    return reason.empty() ? std::string() : ": " + reason;
}

} // namespace

bool LeavesTarget(const std::string& name) {
    if (name.empty()) return false;
    // A colon in second place counts as a drive, so "C:a.txt" is refused as well as "C:\a.txt".
    if (name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return true;
    size_t start = 0;
    // Runs one step past the end so that the last part is checked too: in "a\.." the part starting
    // at 2 is compared when i is 4. Only a whole part counts, so "a..b" passes.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        if (name.compare(start, i - start, "..") == 0 && i - start == 2) return true;
        start = i + 1;
    }
    return false;
}

void ReportFailure(const std::string& text, int32_t code) {
    ++g_session.errors;
    Emit(MessageLevel::Error, code, text);
}

void ReportWarning(const std::string& text) {
    ++g_session.warnings;
    Emit(MessageLevel::Warning, -1, text);
}

void ReportNote(const std::string& text) { Emit(MessageLevel::Note, -1, text); }

void ReportInterrupted() { Emit(MessageLevel::Error, -1, "interrupted"); }

std::string DescribeReport(int32_t code, const char* text) {
    std::string name = text ? DisplayName(text) : std::string();
    // Codes 1 and 4 name a volume: the path it stands for.
    if (text && (code == ACE_OPEN_FAILED || code == ACE_BAD_ARCHIVE)) name = ShownPath(text);
    switch (code) {
    case 0: return "CRC mismatch in " + name + ": its data is damaged";
    case 1: return "cannot open " + name + OpenFailureReason(text);
    case 4:
        // Without a text there is no volume to name, and the code then means a bad block header.
        if (!text) return "damaged archive: a block header is damaged or cut short";
        return name + " is not an ACE archive";
    case 5: return "an entry needs a larger dictionary than the memory available";
    case 6: return "cannot read the archive's data (a read error or a truncated volume)";
    case 7: {
        std::string reason = WriteFailureReason();
        // The file is named from the open entry, not from text.
        std::string file = g_session.entryOpen ? DisplayName(g_session.entry.name) : std::string("the output file");
        return "cannot write " + file + ": " + (reason.empty() ? "a write error (is the disk full?)" : reason);
    }
    case 8: return name + ": unknown compression method";
    case 9: return name + ": the entry is encrypted, and encrypted entries are not supported";
    case 10:
        // Tested before the device names, so a name that fails both tests is reported as leaving
        // the target.
        if (text && LeavesTarget(text)) return "refused to create " + name + ": it points outside the target directory";
        if (text && !DeviceNamePart(text).empty())
            return "refused to create " + name + ": '" + DeviceNamePart(text) + "' is a name Windows reserves for a device";
        return "cannot create " + name;
    default: return "the plug-in reported code " + std::to_string(code) + (text ? " (" + name + ")" : "");
    }
}

} // namespace acehost
