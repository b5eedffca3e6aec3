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
