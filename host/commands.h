// The four commands; each returns the exit status.
#pragma once

#include "plugin_module.h"

#include <acereader/plugin.h>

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
bool ListArchive(const PluginModule& plugin,
                 const std::function<void(const ListItem&, const ListItemDetails&)>& onEntry, ArchiveInfo& info);
// The archive's comment through GetComment, as the terminal shows it
// (CommentText); empty when there is none.
std::string ArchiveComment(const PluginModule& plugin);
// The command line's patterns select the stored name (all of them when there are none).
bool SelectedByPatterns(const std::string& ansiName);

} // namespace acehost
