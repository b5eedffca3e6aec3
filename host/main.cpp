// acehost: the reference host. Loads the plug-in at run time, hands it the
// host services and lets a person list, test and extract archives and
// read their comment.
#include "commands.h"
#include "exit_codes.h"
#include "options.h"
#include "plugin_module.h"
#include "report.h"
#include "services.h"
#include "session.h"
#include "system.h"
#include "text.h"
#include "volume_header.h"

#include <cstdio>
#include <cstring>

using namespace acehost;

namespace {

// A command-line name the plug-in cannot take: an error, but no usage mistake.
int NameError(const std::string& error) {
    std::fprintf(stderr, "acehost: error: %s\n", error.c_str());
    return kExitErrors;
}

// The command line's names in the plug-in's code page. The archive and the
// volume directory become absolute first, since -C changes the current directory.
bool PrepareNames(const Options& options, std::string& error) {
    // The plug-in keeps the archive's name in 512 bytes, terminator included.
    constexpr size_t kArchivePathSize = 512;
    g_session.startDirectory = AbsolutePath(".");
    g_session.archivePath = AbsolutePath(options.archive);
    if (!ArgumentToAnsi(g_session.archivePath, g_session.archiveAnsi)) {
        error = "the archive's name has characters outside code page 1252, which the plug-in cannot take";
        return false;
    }
    if (g_session.archiveAnsi.size() >= kArchivePathSize) {
        error = "the archive's full name is longer than the plug-in takes (" + std::to_string(kArchivePathSize - 1) +
                " bytes)";
        return false;
    }
    if (!options.volumes.empty() && !ArgumentToAnsi(AbsolutePath(options.volumes), g_session.volumesAnsi)) {
        error = "--volumes has characters outside code page 1252";
        return false;
    }
    for (const std::string& pattern : options.patterns) {
        std::string ansi;
        if (!ArgumentToAnsi(pattern, ansi)) {
            error = "the pattern '" + pattern + "' has characters outside code page 1252";
            return false;
        }
        g_session.patternsAnsi.push_back(ansi);
    }
    return true;
}

// A later volume of a set cannot be read from: its first entry goes on
// from a volume before it. Said before the plug-in reads it as if it were
// the first (a CRC error on a cut entry, and a damaged file left behind).
bool RefuseLaterVolume() {
    // Listed alone, a later volume shows what it holds.
    if (g_session.options.command == Command::List && g_session.options.oneVolume) return false;
    constexpr size_t kHeadLimit = 128 * 1024; // as far as the plug-in looks for the archive header
    std::string head, why;
    if (!ReadFileHead(g_session.archivePath, kHeadLimit, head, why)) return false; // told by the command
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
    std::fprintf(stderr, "acehost: error: %s is volume %d of a set; start from its first volume (likely %s)\n",
                 Printable(path).c_str(), header.number, Printable(first).c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    PrepareConsole();
    Options options;
    if (std::optional<int> status = ParseCommandLine(argc, argv, options)) return *status;
    std::string error;
    g_session.options = options;
    g_session.overwrite = options.overwrite;
    g_session.interactive = IsInteractive() && !options.json;
    if (!PrepareNames(options, error)) return NameError(error);
    if (RefuseLaterVolume()) return 2;

    PluginModule plugin;
    if (!LoadPlugin(options.plugin.empty() ? DefaultPluginPath() : options.plugin, plugin, error)) {
        std::fprintf(stderr, "acehost: error: %s\n", error.c_str());
        return kExitErrors;
    }
    HostServices services = MakeServices();
    PluginInfo info;
    std::memset(&info, 0, sizeof info);
    info.recordSize = sizeof info;
    plugin.prepare(&services, &info);
    // Test and extract answer Ctrl-C through PollAbort, so that the plug-in
    // removes a partial file; list and comment may simply end.
    if (options.command == Command::Test || options.command == Command::Extract) CatchInterrupt();

    // Only extraction writes, so only extraction moves; the other commands
    // take -C as well and have no use for it.
    if (!options.directory.empty() && options.command == Command::Extract) {
        if (!MakeDirectories(options.directory) || !ChangeDirectory(options.directory)) {
            std::fprintf(stderr, "acehost: error: cannot change to the directory %s\n", options.directory.c_str());
            return 2;
        }
    }
    switch (options.command) {
    case Command::List: return RunList(plugin);
    case Command::Test: return RunExtract(plugin, true);
    case Command::Extract: return RunExtract(plugin, false);
    case Command::Comment: return RunComment(plugin);
    }
    return 2;
}
