// The four commands; each returns the exit status.
#pragma once

#include "plugin_module.h"

#include <acereader/plugin.h>

#include <string>
#include <vector>

namespace acehost {

int RunList(const PluginModule& plugin);
int RunExtract(const PluginModule& plugin, bool testOnly);
int RunComment(const PluginModule& plugin);

// One listed entry.
struct ListedEntry {
    ListItem item;
    ListItemDetails details;
};

// The listing a host makes: the file's first bytes (up to 128 KiB, so that
// an archive behind a self-extractor stub is found), Open, GetListItem
// until 0, Close. False when the archive was not opened (reported).
bool ListArchive(const PluginModule& plugin, std::vector<ListedEntry>& entries, ArchiveInfo& info, bool& multiVolume);

} // namespace acehost
