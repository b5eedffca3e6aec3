// ExtractData and CheckEntryCrc.
#include "extract/entry_data.h"

#include <acereader/plugin.h>

#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"
#include "decode/entry_stream.h"

void ExtractData(bool write, HANDLE file) {
    uint32_t done = 0;
    bool cut = false;
    for (;;) {
        uint32_t n = ReadEntryData(g_call.outputChunk, kOutputChunkSize);
        if (n == 0) break;
        // A stop asked for here drops this piece: it is neither counted nor written.
        if (HostPollAbort()) {
            cut = write;
            break;
        }
        done += n;
        // After a change of volume the header is the continuation's.
        HostReportProgress(done, g_header.file.unpackedSize);
        if (write) {
            DWORD written = 0;
            BOOL ok = WriteFile(file, g_call.outputChunk, n, &written, nullptr);
            if (!ok || written != n) {
                // The loop runs on until the stream ends; the file is deleted afterwards.
                HostReport(ACE_WRITE_FAILED, nullptr);
                g_call.errorFlag = true;
            }
        }
    }
    if (HostPollAbort()) return;
    // The running CRC covers the dropped piece too, so a file that lost its
    // last piece would pass the check: a file cut short is reported as such.
    if (cut && !g_call.errorFlag) {
        HostReport(ACE_CRC_MISMATCH, HeaderName());
    } else {
        CheckEntryCrc();
    }
}

void CheckEntryCrc() {
    if (g_entry.runningCrc != g_header.file.crc32 && !g_call.errorFlag) HostReport(ACE_CRC_MISMATCH, HeaderName());
}
