// Names the plug-in can take for the files acehost finds. The plug-in's
// names are ANSI and at most 511 bytes; a path beyond that (another script,
// a '\' in a POSIX name, a long path) reaches it under another name of the
// same file: on POSIX a symbolic link in a private directory that acehost
// removes when it ends, on Windows the file's short name.
#pragma once

#include <acereader/plugin.h>

#include <string>

namespace acehost {

// path (acehost's form) as the plug-in may open it; false with error when
// no name can be made.
bool PluginName(const std::string& path, std::string& ansi, std::string& error);
// The path a name from the plug-in stands for.
std::string PathOfPluginName(const std::string& ansi);
// The next volume's path: the plug-in derived its name from the current
// volume's (its extension rewritten), which is then applied to the
// current volume's own path.
std::string DerivedPath(const std::string& currentAnsi, const std::string& derivedAnsi);

// A name from the plug-in, of a file, as the terminal shows it: the path it stands for.
std::string ShownPath(const std::string& ansi);

// Another name for the existing file path that the plug-in can take (the
// system's part: posix/ and windows/); false with error when there is none.
bool AliasName(const std::string& path, std::string& ansi, std::string& error);
// Removes what AliasName made. Safe in a signal handler; POSIX only.
void RemoveAliases();

} // namespace acehost
