// Another name for a file on Windows: its short (8.3) name, which is ANSI
// wherever the long one is not. Nothing is made, so nothing is left behind.
#include "plugin_names.h"

#include "system.h"
#include "windows/wide.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace acehost {

bool AliasName(const std::string& path, std::string& ansi, std::string& error) {
    std::wstring wide = Wide(path);
    DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    std::wstring shortName(length, L'\0');
    if (length > 0) length = GetShortPathNameW(wide.c_str(), shortName.data(), length);
    if (length > 0 && length < shortName.size()) {
        shortName.resize(length);
        if (ArgumentToAnsi(Utf8(shortName), ansi) && ansi.size() < ACE_ARCHIVE_PATH_SIZE) return true;
    }
    error = "the plug-in cannot take the name of " + path + " (its code page lacks characters of it, and the file has no short name it could take)";
    return false;
}

void RemoveAliases() {}

} // namespace acehost
