// Reparse points on the way to an output name, told by their attributes
// (the POSIX layer reports a symbolic link as Windows reports one).
#include "extract/output_links.h"

#include <cstring>


bool IsLink(const char* name, bool* directory) {
    const DWORD attributes = GetFileAttributesA(name);
    if (!LinkAttributes(attributes)) return false;
    *directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// Each directory on the way is looked at by the name up to it, as the
// file functions will walk it. A "." part names the directory before it
// (the extraction directory for a leading one), which is no link of the
// archive's making. A directory is taken as checked only by the same bytes
// up to a separator of the checked path: another spelling of it (the other
// separator, another letter case on Windows) is simply looked at again.
bool ParentIsLink(const char* name, CheckedDirectories& checked) {
    size_t same = 0;
    while (same < checked.length && name[same] == checked.path[same]) ++same;
    char prefix[kOutputNameSize];
    size_t part = 0;
    size_t directories = 0; // the length of the name's directories, up to its last separator
    bool allThere = true;
    for (size_t i = 0; i < kOutputNameSize && name[i] != '\0'; ++i) {
        prefix[i] = name[i];
        if (!IsSeparator(name[i])) continue;
        const size_t length = i - part;
        part = i + 1;
        directories = i;
        if (length == 0 || (length == 1 && name[i - 1] == '.')) continue;
        if (i <= same && (i == checked.length || IsSeparator(checked.path[i]))) continue;
        prefix[i] = '\0';
        const DWORD attributes = GetFileAttributesA(prefix);
        if (LinkAttributes(attributes)) return true;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) allThere = false;
        prefix[i] = name[i];
    }
    if (allThere && directories > 0) {
        std::memcpy(checked.path, name, directories);
        checked.length = directories;
    }
    return false;
}
