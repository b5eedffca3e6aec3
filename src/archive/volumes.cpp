// Moving on to the next volume when an entry continues there.
#include "archive/archive_file.h"
#include "archive/header.h"
#include "core/host_calls.h"
#include "core/report_codes.h"

namespace {

// The next volume cannot be had: told with its name, and the call stops.
bool VolumeMissing(CallState& call) {
    Fail(call, kReportOpenFailed, call.archivePath);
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
bool OpenNextVolume(CallState& call, int number) {
    if (number > kLastVolumeNumber || number <= call.volumeReached) return VolumeMissing(call);
    call.volumeReached = static_cast<int16_t>(number);
    if (!HostRequestNextVolume(call, call.archivePath)) return false;
    // The host may have put another name there; whatever it wrote, the
    // path stays terminated within its storage.
    call.archivePath[kArchivePathSize - 1] = 0;
    if (OpenArchive(call, true)) return true;
    return VolumeMissing(call);
}

} // namespace

// The header after the new volume's archive header continues the entry;
// nothing checks that it is the same entry.
bool SwitchVolume(CallState& call) {
    CloseArchive(call);
    const int number = VolumeNumber(call.archivePath) + 1;
    NextVolumeName(call.archivePath);
    if (!OpenNextVolume(call, number)) return false;
    const bool errorBefore = call.errorFlag;
    if (ReadHeader(call, true)) return true;
    // A read that failed has been told by ReadHeader itself (code 6, which
    // sets errorFlag); a damaged or missing header is told here.
    if (errorBefore || !call.errorFlag) HostReport(call, kReportReadFailed, nullptr);
    call.errorFlag = true;
    return false;
}
