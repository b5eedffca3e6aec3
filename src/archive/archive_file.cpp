// The open archive file: opening, closing and its size.
#include "archive/archive_file.h"

#include "core/host_calls.h"
#include "core/report_codes.h"

// Opens a volume into the call state, closes it and tells its size, with INVALID_HANDLE_VALUE
// marking that none is open. Opening overwrites the handle, so an earlier volume must be closed
// first.
bool OpenArchive(CallState& call, bool reportFailure) {
    call.archiveFile = CreateFileA(call.archivePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (call.archiveFile == INVALID_HANDLE_VALUE) {
        HostReport(call, kReportOpenFailed, call.archivePath);
        return false;
    }
    // Must precede the search, which would otherwise be served bytes held from the previous
    // volume.
    ResetReadAhead(call);
    if (LocateArchive(call)) return true;
    if (reportFailure) HostReport(call, kReportBadArchive, call.archivePath);
    CloseArchive(call);
    return false;
}

void CloseArchive(CallState& call) {
    if (call.archiveFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(call.archiveFile);
    // Makes a second close harmless and later reads deliver nothing.
    call.archiveFile = INVALID_HANDLE_VALUE;
}

int64_t ArchiveSize(CallState& call) {
    LARGE_INTEGER size;
    // Asks the system on each call, leaving the read position alone.
    if (!GetFileSizeEx(call.archiveFile, &size)) return 0;
    return size.QuadPart;
}
