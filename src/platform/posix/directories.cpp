// Directories, attributes and deletion.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/attributes.h"
#include "platform/posix/names.h"

// Fails when anything of that name exists already, or its parent does not.
BOOL CreateDirectoryA(const char* name, void* /*security*/) {
    char path[kNativeNameSize];
    if (!NativeName(name, path)) return FALSE;
    return mkdir(path, 0777) == 0 ? TRUE : FALSE;
}

// A symbolic link is a reparse point, as on Windows, whether or not what it
// names exists; the callers that must not follow links can tell it.
DWORD GetFileAttributesA(const char* name) {
    char path[kNativeNameSize];
    struct stat status;
    if (!NativeName(name, path) || lstat(path, &status) != 0) return INVALID_FILE_ATTRIBUTES;
    if (!S_ISLNK(status.st_mode)) return AttributesOf(status);
    struct stat target;
    const bool directory = stat(path, &target) == 0 && S_ISDIR(target.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT | (directory ? FILE_ATTRIBUTE_DIRECTORY : 0);
}

// Only read-only has a POSIX form: setting it takes every write bit away,
// clearing it gives the owner write permission back (the other write bits
// are kept as they are). Directories keep their permissions (see AttributesOf).
BOOL SetFileAttributesA(const char* name, DWORD attributes) {
    char path[kNativeNameSize];
    struct stat status;
    if (!NativeName(name, path) || stat(path, &status) != 0) return FALSE;
    if (S_ISDIR(status.st_mode)) return TRUE;
    mode_t mode = status.st_mode & 07777;
    mode_t wanted = mode;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        wanted = mode & ~mode_t{S_IWUSR | S_IWGRP | S_IWOTH};
    } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        wanted = mode | S_IWUSR;
    }
    if (wanted == mode) return TRUE;
    return chmod(path, wanted) == 0 ? TRUE : FALSE;
}

// As on Windows, a read-only file is not deleted (its attribute must be
// cleared first) and neither is a directory; a symbolic link is removed
// itself, never what it points to.
BOOL DeleteFileA(const char* name) {
    char path[kNativeNameSize];
    struct stat status;
    if (!NativeName(name, path) || lstat(path, &status) != 0) return FALSE;
    if (S_ISDIR(status.st_mode) || AttributesOf(status) == FILE_ATTRIBUTE_READONLY) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
        return FALSE;
    }
    return unlink(path) == 0 ? TRUE : FALSE;
}
