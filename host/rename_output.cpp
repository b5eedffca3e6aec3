/*
 * Asks on the terminal until it has a usable new name, moves the existing file to a temporary name
 * and records all three names in g_pending. The entry is then written under its original name, and
 * FinishRename uses the record to put both files where they belong. There is one record, so
 * FinishRename must run before the next StartRename, which would overwrite it.
 */
#include "rename_output.h"

#include "report.h"
#include "system.h"
#include "text.h"

#include "platform/platform.h"

#include <cstdio>

namespace acehost {
namespace {

struct PendingRename {
    std::string original; // the entry's output name (ANSI)
    std::string chosen;   // where the entry goes
    std::string aside;    // where the existing file waits
};
// An empty original means that no rename is pending.
PendingRename g_pending;

bool Exists(const std::string& ansi) { return GetFileAttributesA(ansi.c_str()) != INVALID_FILE_ATTRIBUTES; }

} // namespace

bool StartRename(const std::string& ansiName) {
    for (;;) {
        WriteText(stdout, "New name for " + DisplayName(ansiName) + " (Enter keeps the existing file): ");
        std::string answer, chosen;
        if (!ReadLine(answer) || answer.empty()) return false;
        // Beside the existing file unless the answer names a directory of its own.
        size_t separator = ansiName.find_last_of("\\/");
        if (!ArgumentToAnsi(answer, chosen)) {
            WriteText(stdout, "That name has characters outside code page 1252.\n");
            continue;
        }
        // For "out\a.txt", the answer "b.txt" becomes "out\b.txt", while "sub\b.txt" is kept as
        // typed.
        if (chosen.find_first_of("\\/") == std::string::npos && separator != std::string::npos)
            chosen = ansiName.substr(0, separator + 1) + chosen;
        if (LeavesTarget(chosen)) {
            WriteText(stdout, "That name points outside the target directory.\n");
            continue;
        }
        if (Exists(chosen)) {
            WriteText(stdout, DisplayName(chosen) + " exists too.\n");
            continue;
        }
        std::string aside = ansiName + ".acehost-aside";
        // A file already at the aside name is left alone. Another answer would not help, since the
        // aside name comes from ansiName, so the loop ends here.
        if (Exists(aside) || !RenameAnsi(ansiName, aside)) {
            WriteText(stdout, DisplayName(ansiName) + " cannot be moved aside to make room.\n");
            return false;
        }
        g_pending = {ansiName, chosen, aside};
        return true;
    }
}

void FinishRename() {
    if (g_pending.original.empty()) return;
    PendingRename pending = g_pending;
    // Cleared before the renames, so a second call does nothing even when one of them fails.
    g_pending = {};
    if (Exists(pending.original) && !RenameAnsi(pending.original, pending.chosen))
        ReportFailure("cannot rename " + DisplayName(pending.original) + " to " + DisplayName(pending.chosen));
    if (Exists(pending.original)) return; // the existing file keeps its place aside; said above
    if (!RenameAnsi(pending.aside, pending.original))
        ReportFailure("cannot move " + DisplayName(pending.original) + " back from " + DisplayName(pending.aside));
}

} // namespace acehost
