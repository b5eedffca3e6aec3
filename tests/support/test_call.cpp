/*
 * Opens an archive by path, stopping early when the path cannot be stored.
 */
#include "support/test_call.h"

#include "archive/archive_file.h"

bool TestCall::Open(const std::string& path) {
    return StoreArchivePath(archivePath, path.c_str()) && OpenArchive(call, true);
}
