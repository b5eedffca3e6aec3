#include "plugin_module.h"

#include "system.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace acehost {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& error) {
    void* address = FindSymbol(library, name);
    if (!address) {
        error = std::string("the plug-in does not export ") + name;
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

std::string DefaultPluginPath() {
#if defined(_WIN32)
    return ExecutableDirectory() + "acereader.dll";
#else
    // Beside acehost in the build tree; an installed acehost takes the way
    // from its bin directory to the library directory it was installed with.
    std::string beside = ExecutableDirectory() + "libacereader.so";
    if (access(beside.c_str(), F_OK) == 0) return beside;
    return ExecutableDirectory() + ACEHOST_INSTALLED_PLUGIN;
#endif
}

bool LoadPlugin(const std::string& path, PluginModule& plugin, std::string& error) {
    std::string why;
    void* library = LoadLibraryFile(path, why);
    if (!library) {
        error = "cannot load the plug-in " + path + ": " + why;
        return false;
    }
    // The library stays loaded until the process ends.
    return Resolve(library, "Open", plugin.open, error) && Resolve(library, "GetListItem", plugin.getListItem, error) &&
           Resolve(library, "Close", plugin.close, error) && Resolve(library, "GetNextName", plugin.getNextName, error) &&
           Resolve(library, "Prepare", plugin.prepare, error) && Resolve(library, "Extract", plugin.extract, error) &&
           Resolve(library, "GetComment", plugin.getComment, error);
}

} // namespace acehost
