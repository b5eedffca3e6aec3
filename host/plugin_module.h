// The plug-in, loaded at run time as any host loads it, and its seven exports.
#pragma once

#include <acereader/plugin.h>

#include <string>

namespace acehost {

struct PluginModule {
    OpenFn open = nullptr;
    GetListItemFn getListItem = nullptr;
    CloseFn close = nullptr;
    GetNextNameFn getNextName = nullptr;
    PrepareFn prepare = nullptr;
    ExtractFn extract = nullptr;
    GetCommentFn getComment = nullptr;
};

// The plug-in beside the executable: libacereader.so, or acereader.dll on
// Windows; on POSIX, when there is none beside it, the installed library.
std::string DefaultPluginPath();
// Loads the library at path and resolves the seven exports; false with a message otherwise.
bool LoadPlugin(const std::string& path, PluginModule& plugin, std::string& error);

} // namespace acehost
