// acehost: the reference host. Loads the plug-in at run time, hands it the
// host services and lets a person list, test and extract archives and
// read their comment.
#include "commands.h"
#include "device_names.h"
#include "exit_codes.h"
#include "json_output.h"
#include "options.h"
#include "plugin_module.h"
#include "plugin_names.h"
#include "report.h"
#include "services.h"
#include "stdout_output.h"
#include "session.h"
#include "system.h"
#include "text.h"
#include "volume_header.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace acehost;

namespace {

// The archive becomes absolute first, since -C changes the current
// directory, and gets a name the plug-in can take; --volumes and the
// patterns stay in acehost's own form.
bool PrepareNames(const Options& options, std::string& error) {
    g_session.startDirectory = AbsolutePath(".");
    g_session.archivePath = AbsolutePath(options.archive);
    if (!options.volumes.empty()) g_session.volumesPath = AbsolutePath(options.volumes);
    g_session.patterns = options.patterns;
    // No file there: ArchiveReadable says what there is instead, in the
    // system's words for the name as the plug-in would have had it.
    if (!IsFilePath(g_session.archivePath)) {
        ArgumentToAnsi(g_session.archivePath, g_session.archiveAnsi);
        return true;
    }
    return PluginName(g_session.archivePath, g_session.archiveAnsi, error);
}

// A later volume of a set cannot be read from: its first entry goes on
// from a volume before it. Said before the plug-in reads it as if it were
// the first (a CRC error on a cut entry, and a damaged file left behind).
bool RefuseLaterVolume() {
    // Listed alone, a later volume shows what it holds.
    if (g_session.options.command == Command::List && g_session.options.oneVolume) return false;
    std::string head, why;
    if (!ReadFileHead(g_session.archivePath, ACE_HEAD_SIZE, head, why)) return false; // told by the command
    VolumeHeader header = FindVolumeHeader(head);
    if (!header.found || !header.multiVolume || header.number == 0) return false;
    // Named as the user named it; acehost has not moved yet (-C).
    const std::string& path = g_session.options.archive;
    size_t dot = path.find_last_of('.');
    size_t separator = path.find_last_of("\\/");
    std::string stem = dot == std::string::npos || (separator != std::string::npos && dot < separator) ? path + "."
                                                                                                     : path.substr(0, dot + 1);
    // The first volume's name is free; ".ace" is what it usually has.
    std::string first = stem + "ace";
    for (const char* extension : {"ace", "ACE", "exe", "EXE"}) {
        std::string probe;
        if (ReadFileHead(stem + extension, 1, probe, why)) {
            first = stem + extension;
            break;
        }
    }
    ReportFailure(Printable(path) + " is volume " + std::to_string(header.number) +
                  " of a set; start from its first volume (likely " + Printable(first) + ")");
    return true;
}


// The archive as every command first meets it, so that each says the
// same: missing or unreadable (the system's reason), a directory, empty.
bool ArchiveReadable() {
    const std::string shown = Printable(g_session.archivePath);
    if (IsDirectoryPath(g_session.archivePath)) {
        ReportFailure(shown + " is a directory, not an ACE archive");
        return false;
    }
    std::string head, why;
    if (!ReadFileHead(g_session.archivePath, 1, head, why)) {
        // The system's own words: FormatMessage's on Windows, not the C library's.
        std::string reason = OpenProblem(g_session.archiveAnsi);
        ReportFailure("cannot open " + shown + ": " + (reason.empty() ? why : reason));
        return false;
    }
    if (head.empty()) {
        ReportFailure(shown + " is not an ACE archive (the file is empty)");
        return false;
    }
    return true;
}

// extract -C: made when missing (only once the archive is known to be
// readable), entered, and checked for room to create files, so that an
// unwritable directory is said once rather than for every entry.
bool EnterOutputDirectory(const std::string& directory) {
    std::string reason;
    std::string device = DeviceNamePart(directory);
    if (!device.empty()) {
        ReportFailure("cannot make the directory " + directory + ": '" + device +
                      "' is a name Windows reserves for a device");
        return false;
    }
    if (!directory.empty() && (!MakeDirectories(directory, reason) || !ChangeDirectory(directory))) {
        ReportFailure("cannot use the directory " + directory + ": " + (reason.empty() ? "cannot enter it" : reason));
        return false;
    }
    if (!CanCreateHere(reason)) {
        ReportFailure("cannot create files in " + (directory.empty() ? std::string("the current directory") : directory) +
                      ": " + reason);
        return false;
    }
    return true;
}

int Run(const Options& options) {
    std::string error;
    if (!PrepareNames(options, error)) {
        ReportFailure(error);
        return ExitStatus();
    }
    if (RefuseLaterVolume()) return ExitStatus();
    PluginModule plugin;
    if (!LoadPlugin(options.plugin.empty() ? DefaultPluginPath() : options.plugin, plugin, error)) {
        ReportFailure(error);
        return ExitStatus();
    }
    HostServices services = MakeServices();
    PluginInfo info;
    std::memset(&info, 0, sizeof info);
    info.recordSize = sizeof info;
    plugin.prepare(&services, &info);
    // Test and extract answer Ctrl-C through PollAbort, so that the plug-in
    // removes a partial file; list and comment may simply end.
    if (options.command == Command::Test || options.command == Command::Extract) CatchInterrupt();

    if (!ArchiveReadable()) return ExitStatus();
    g_session.volumesRead.push_back(g_session.archivePath);
    if (options.command == Command::Extract && options.toStdout) {
        if (!EnterScratchDirectory()) return ExitStatus();
        RunExtract(plugin, false);
        LeaveScratchDirectory();
        return ExitStatus();
    }
    if (options.command == Command::Extract && !EnterOutputDirectory(options.directory)) return ExitStatus();
    switch (options.command) {
    case Command::List: return RunList(plugin);
    case Command::Test: return RunExtract(plugin, true);
    case Command::Extract: return RunExtract(plugin, false);
    case Command::Comment: return RunComment(plugin);
    }
    return kExitErrors;
}

} // namespace

int main(int argc, char** argv) {
    PrepareConsole();
    Options options;
    std::vector<std::string> arguments = CommandLineArguments(argc, argv);
    std::vector<char*> words;
    for (std::string& argument : arguments) words.push_back(argument.data());
    words.push_back(nullptr);
    if (std::optional<int> status = ParseCommandLine(static_cast<int>(arguments.size()), words.data(), options))
        return *status;
    g_session.options = options;
    g_session.overwrite = options.overwrite;
    // With --stdout the terminal, if any, gets the data: no bar, no prompt.
    g_session.interactive = IsInteractive() && !options.json && !options.toStdout;
    if (options.json) JsonBegin();
    Run(options);
    if (options.json) JsonEnd();
    return ExitStatus();
}
