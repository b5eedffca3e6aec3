// ReadPacked: the one source of an entry's packed bytes, read into the
// caller's buffer and followed across volumes; ViewPacked: the same bytes
// where the archive's read-ahead holds them.
#include "archive/archive_file.h"
#include "archive/header.h"
#include "core/host_calls.h"
#include "core/report_codes.h"

uint32_t ReadPacked(CallState& call, uint8_t* destination, uint32_t count) {
    uint32_t total = 0;
    uint32_t want = count;
    while (!call.errorFlag && want > 0 && call.packedLeft > 0) {
        const uint32_t chunk = want < call.packedLeft ? want : call.packedLeft;
        call.packedLeft -= chunk;
        bool failed = false;
        total += ReadArchive(call, destination, chunk, &failed);
        if (failed) Fail(call, kReportReadFailed, nullptr);
        // By the whole chunk even when the volume came up short: the bytes
        // keep their places in the caller's buffer.
        destination += chunk;
        want -= chunk;
        if (call.packedLeft == 0 && (call.header.headFlags & kFlagContinuesInNext) && !SwitchVolume(call)) break;
    }
    return total;
}

// The bytes that end a volume's part of an entry that continues are left
// to ReadPacked: the change of volume refills the read-ahead they lie in.
uint32_t ViewPacked(CallState& call, uint32_t count, uint32_t lead, const uint8_t** bytes) {
    if (call.errorFlag || count > call.packedLeft) return 0;
    if (count == call.packedLeft && (call.header.headFlags & kFlagContinuesInNext)) return 0;
    if (!ViewArchive(call, count, lead, bytes)) return 0;
    call.packedLeft -= count;
    return count;
}
