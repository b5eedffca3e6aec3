// Moving on to the next volume when an entry continues there.
#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"

namespace {

// The next volume cannot be had: told with its name, and the call stops.
bool VolumeMissing() {
    HostReport(ACE_OPEN_FAILED, g_archivePath);
    g_call.errorFlag = true;
    return false;
}

// The volume numbered `number` by the rule, whose name the archive path now
// holds. A set has one volume of each number, and the walk goes to ever
// higher ones: a number at or below one it reached already names a volume
// the set has used (the rule's names come round after .999, or a host put
// a volume of a lower number in the path), and past .999 the rule names no
// volume. Either counts as a missing volume, without asking the host, so
// that no set, however its entries are flagged, walks for ever. (The host
// may still put any name in the path; the numbers go on from that name.)
bool OpenNextVolume(int number) {
    if (number > kLastVolumeNumber || number <= g_call.volumeReached) return VolumeMissing();
    g_call.volumeReached = static_cast<int16_t>(number);
    if (!HostRequestNextVolume(g_archivePath)) return false;
    // The host may have put another name there; whatever it wrote, the
    // path stays terminated within its storage.
    g_archivePath[kArchivePathSize - 1] = 0;
    if (OpenArchive(true)) return true;
    return VolumeMissing();
}

} // namespace

// The header after the new volume's archive header continues the entry;
// nothing checks that it is the same entry.
bool SwitchVolume() {
    CloseArchive();
    const int number = VolumeNumber(g_archivePath) + 1;
    NextVolumeName();
    if (!OpenNextVolume(number)) return false;
    const bool errorBefore = g_call.errorFlag;
    if (ReadHeader(true)) return true;
    // A read that failed has been told by ReadHeader itself (code 6, which
    // sets errorFlag); a damaged or missing header is told here.
    if (errorBefore || !g_call.errorFlag) HostReport(ACE_READ_FAILED, nullptr);
    g_call.errorFlag = true;
    return false;
}
