#include "plugin_names.h"

#include "system.h"
#include "text.h"

#include <utility>
#include <vector>

namespace acehost {
namespace {

// Every name made or taken so far, with the path it stands for: the
// plug-in's reports and its derived volume names come back in these names.
std::vector<std::pair<std::string, std::string>> g_names;

// The part up to and including the last '.' of the last path part, or the whole name.
size_t StemLength(const std::string& name) {
    size_t dot = name.find_last_of('.');
    size_t separator = name.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return name.size();
    return dot + 1;
}

bool TakesAsItIs(const std::string& path, std::string& ansi) {
    if (!ArgumentToAnsi(path, ansi) || ansi.size() >= ACE_ARCHIVE_PATH_SIZE) return false;
#if !defined(_WIN32)
    // The plug-in's '\' is a separator: a POSIX name holding one would name another file.
    if (path.find('\\') != std::string::npos) return false;
#endif
    return true;
}

} // namespace

bool PluginName(const std::string& path, std::string& ansi, std::string& error) {
    for (const auto& [known, knownPath] : g_names)
        if (knownPath == path) {
            ansi = known;
            return true;
        }
    if (!TakesAsItIs(path, ansi) && !AliasName(path, ansi, error)) return false;
    g_names.emplace_back(ansi, path);
    return true;
}

std::string PathOfPluginName(const std::string& ansi) {
    for (const auto& [known, path] : g_names)
        if (known == ansi) return path;
    return AnsiToArgument(ansi);
}

std::string ShownPath(const std::string& ansi) { return Printable(PathOfPluginName(ansi)); }

std::string DerivedPath(const std::string& currentAnsi, const std::string& derivedAnsi) {
    size_t stem = StemLength(currentAnsi);
    if (stem == currentAnsi.size() || derivedAnsi.compare(0, stem, currentAnsi, 0, stem) != 0)
        return PathOfPluginName(derivedAnsi);
    std::string current = PathOfPluginName(currentAnsi);
    return current.substr(0, StemLength(current)) + AnsiToArgument(derivedAnsi.substr(stem));
}

} // namespace acehost
