// ReadPacked: the one source of an entry's packed bytes, read straight into
// the caller's buffer and followed across volumes.
#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"

uint32_t ReadPacked(uint8_t* destination, uint32_t count) {
    uint32_t total = 0;
    uint32_t want = count;
    while (!g_call.errorFlag && want > 0 && g_call.packedLeft > 0) {
        const uint32_t chunk = want < g_call.packedLeft ? want : g_call.packedLeft;
        g_call.packedLeft -= chunk;
        bool failed = false;
        total += ReadArchive(destination, chunk, &failed);
        if (failed) {
            HostReport(ACE_READ_FAILED, nullptr);
            g_call.errorFlag = true;
        }
        // By the whole chunk even when the volume came up short: the bytes
        // keep their places in the caller's buffer.
        destination += chunk;
        want -= chunk;
        if (g_call.packedLeft == 0 && (g_header.headFlags & kFlagContinuesInNext) && !SwitchVolume()) break;
    }
    return total;
}
