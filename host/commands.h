// The four commands; each returns the exit status.
#pragma once

#include "plugin_module.h"

#include <acereader/plugin.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace acehost {

int RunList(const PluginModule& plugin);
int RunExtract(const PluginModule& plugin, bool testOnly);
int RunComment(const PluginModule& plugin);

// The listing a host makes: the file's first bytes (up to 128 KiB, so that
// an archive behind a self-extractor stub is found), Open, GetListItem
// until 0 (onEntry sees each), Close. False when the archive was not opened
// (reported, unless planning).
// The archive's description: Close's record, and the host system and
// version that every list item repeats (empty when it has no entry).
struct ArchiveDescription {
    ArchiveInfo info;
    std::string hostName, version;
};
bool ListArchive(const PluginModule& plugin,
                 const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry,
                 ArchiveDescription& description);
// The archive's comment through GetComment, as the terminal shows it
// (CommentText); empty when there is none. cut: the archive holds more
// than its header had room for, so the text ends early.
struct ArchiveComment {
    std::string text;
    bool cut = false;
};
ArchiveComment ReadArchiveComment(const PluginModule& plugin, const ArchiveInfo& info);
// The archive's description for --json (json_output.h).
nlohmann::json ArchiveJson(const ArchiveDescription& description, const ArchiveComment& comment);
// "3 files, 1 directory": the counts as every summary says them.
std::string CountsText(uint64_t files, uint64_t directories);
// The command line's patterns select the stored name (all of them when there are none).
bool SelectedByPatterns(const std::string& ansiName);

} // namespace acehost
