// ReadPacked: the one source of an entry's packed bytes, read straight into
// the caller's buffer and followed across volumes.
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
