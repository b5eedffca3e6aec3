// Reparse points on the way to an output name, told by their attributes
// (the POSIX layer reports a symbolic link as Windows reports one).
#include "extract/output_links.h"

#include <cstddef>

#include "extract/name_parts.h"
#include "platform/platform.h"

bool IsLink(const char* name, bool* directory) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    *directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// Each directory on the way is looked at by the name up to it, as the
// file functions will walk it. A "." part names the directory before it
// (the extraction directory for a leading one), which is no link of the
// archive's making.
bool ParentIsLink(const char* name) {
    char prefix[kOutputNameSize];
    size_t part = 0;
    for (size_t i = 0; i < kOutputNameSize && name[i] != '\0'; ++i) {
        prefix[i] = name[i];
        if (!IsSeparator(name[i])) continue;
        const size_t length = i - part;
        part = i + 1;
        if (length == 0 || (length == 1 && name[i - 1] == '.')) continue;
        prefix[i] = '\0';
        bool directory = false;
        if (IsLink(prefix, &directory)) return true;
        prefix[i] = name[i];
    }
    return false;
}
