// Links below the extraction directory: an output file or directory is
// never made or written through a symbolic link, junction or any other
// reparse point (the extraction directory itself may be one).
#pragma once

#include <cstddef>

#include "extract/name_parts.h"
#include "platform/platform.h"

// The directories on the way to an earlier output name of the same Extract
// call, every one of them found to be a directory and no reparse point:
// bytes [0, length) of that name, up to a separator. Nothing the plug-in
// does to an entry turns a directory into a link (it makes no links, and it
// removes only files and links in a file's place), so they need no second
// look while the call lasts; the next call looks again.
struct CheckedDirectories {
    char path[kOutputNameSize];
    size_t length = 0; // 0: none yet
};

// Whether one of the directories on the way to the output name (the parts
// before its last separator, "." parts aside) is a reparse point. Those
// already in checked are not looked at again; when every directory of the
// name is there (none is missing), they become the checked ones.
bool ParentIsLink(const char* name, CheckedDirectories& checked);

// Whether attributes, as GetFileAttributesA gives them for a name, are
// those of a reparse point.
inline bool LinkAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether the output name itself is a reparse point; *directory tells
// whether it leads to a directory.
bool IsLink(const char* name, bool* directory);
