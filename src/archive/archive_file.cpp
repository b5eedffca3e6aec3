// The open archive file: opening, closing and its read primitives.
#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/host_calls.h"

HANDLE g_archiveFile = INVALID_HANDLE_VALUE;
bool g_solid;

bool OpenArchive(bool reportFailure) {
    g_archiveFile = CreateFileA(g_archivePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_archiveFile == INVALID_HANDLE_VALUE) {
        HostReport(ACE_OPEN_FAILED, g_archivePath);
        return false;
    }
    if (LocateArchive()) return true;
    if (reportFailure) HostReport(ACE_BAD_ARCHIVE, g_archivePath);
    CloseArchive();
    return false;
}

void CloseArchive() {
    if (g_archiveFile == INVALID_HANDLE_VALUE) return;
    CloseHandle(g_archiveFile);
    g_archiveFile = INVALID_HANDLE_VALUE;
}

// With no volume open (a volume change failed) there is nothing to read,
// which is no I/O error.
uint32_t ReadArchive(void* destination, uint32_t count, bool* failed) {
    *failed = false;
    if (g_archiveFile == INVALID_HANDLE_VALUE) return 0;
    DWORD done = 0;
    if (!ReadFile(g_archiveFile, destination, count, &done, nullptr)) {
        *failed = true;
        return 0;
    }
    return done;
}

// Forward only: distance is unsigned, so 2^31 and more never move back.
void SkipArchive(uint32_t distance) {
    if (distance == 0 || g_archiveFile == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER move;
    move.QuadPart = distance;
    SetFilePointerEx(g_archiveFile, move, nullptr, FILE_CURRENT);
}

void SeekArchive(int64_t position) {
    LARGE_INTEGER move;
    move.QuadPart = position;
    SetFilePointerEx(g_archiveFile, move, nullptr, FILE_BEGIN);
}

int64_t ArchiveSize() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(g_archiveFile, &size)) return 0;
    return size.QuadPart;
}
