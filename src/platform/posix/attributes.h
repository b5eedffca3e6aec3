// Windows attributes read from a POSIX file status.
#pragma once

#include <sys/stat.h>

#include "platform/platform.h"

// Directory (0x10) from the file type; read-only (0x01) when no write
// permission bit is set. A directory is never read-only: on Windows that
// bit does not stop files being made in it, and the extraction must go on
// into a directory an archive marks read-only. Everything else is normal.
inline DWORD AttributesOf(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}
