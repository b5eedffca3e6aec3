// The open archive file: opening, closing and its read primitives.
#include "archive/archive_file.h"

#include "core/host_calls.h"
#include "core/report_codes.h"

bool OpenArchive(CallState& call, bool reportFailure) {
    call.archiveFile = CreateFileA(call.archivePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (call.archiveFile == INVALID_HANDLE_VALUE) {
        HostReport(call, kReportOpenFailed, call.archivePath);
        return false;
    }
    if (LocateArchive(call)) return true;
    if (reportFailure) HostReport(call, kReportBadArchive, call.archivePath);
    CloseArchive(call);
    return false;
}

void CloseArchive(CallState& call) {
    if (call.archiveFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(call.archiveFile);
    call.archiveFile = INVALID_HANDLE_VALUE;
}

// With no volume open (a volume change failed) there is nothing to read,
// which is no I/O error.
uint32_t ReadArchive(CallState& call, void* destination, uint32_t count, bool* failed) {
    *failed = false;
    if (call.archiveFile == INVALID_HANDLE_VALUE) return 0;
    DWORD done = 0;
    if (!ReadFile(call.archiveFile, destination, count, &done, nullptr)) {
        *failed = true;
        return 0;
    }
    return done;
}

// Forward only: distance is unsigned, so 2^31 and more never move back.
void SkipArchive(CallState& call, uint32_t distance) {
    if (distance == 0 || call.archiveFile == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER move;
    move.QuadPart = distance;
    SetFilePointerEx(call.archiveFile, move, nullptr, FILE_CURRENT);
}

void SeekArchive(CallState& call, int64_t position) {
    LARGE_INTEGER move;
    move.QuadPart = position;
    SetFilePointerEx(call.archiveFile, move, nullptr, FILE_BEGIN);
}

int64_t ArchiveSize(CallState& call) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(call.archiveFile, &size)) return 0;
    return size.QuadPart;
}
