// Moving on to the next volume when an entry continues there.
#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"

bool OpenNextVolume() {
    if (!HostRequestNextVolume(g_archivePath)) return false;
    // The host may have put another name there; whatever it wrote, the
    // path stays terminated within its storage.
    g_archivePath[kArchivePathSize - 1] = 0;
    if (OpenArchive(true)) return true;
    HostReport(ACE_OPEN_FAILED, g_archivePath);
    g_call.errorFlag = true;
    return false;
}

// The header after the new volume's archive header continues the entry;
// nothing checks that it is the same entry.
bool SwitchVolume() {
    CloseArchive();
    NextVolumeName();
    if (!OpenNextVolume()) return false;
    const bool errorBefore = g_call.errorFlag;
    if (ReadHeader(true)) return true;
    // A read that failed has been told by ReadHeader itself (code 6, which
    // sets errorFlag); a damaged or missing header is told here.
    if (errorBefore || !g_call.errorFlag) HostReport(ACE_READ_FAILED, nullptr);
    g_call.errorFlag = true;
    return false;
}
