#include "support/entry_driver.h"

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "plugin/call_state.h"

DecodedArchive DecodeArchive(const std::string& path, uint32_t count) {
    DecodedArchive result;
    std::vector<uint8_t> chunk(count);
    if (!PrepareCallState() || !StoreArchivePath(path.c_str()) || !OpenArchive(true)) {
        ReleaseCallState();
        return result;
    }
    result.opened = true;
    while (ReadHeader(true)) {
        if (g_header.headType != kBlockFile) continue;
        DecodedEntry entry;
        entry.name = HeaderName();
        // As in an extraction, every file entry reaches StartEntryData (which
        // may report again), but none is decoded once errorFlag is set.
        const bool failedBefore = g_call.errorFlag;
        StartEntryData();
        entry.refused = !failedBefore && g_call.errorFlag;
        if (!g_call.errorFlag) {
            entry.decoded = true;
            for (;;) {
                uint32_t n = ReadEntryData(chunk.data(), count);
                entry.reads.push_back(n);
                if (n == 0) break;
                entry.data.insert(entry.data.end(), chunk.begin(), chunk.begin() + n);
            }
            entry.runningCrc = g_entry.runningCrc;
        }
        // After a split entry the record holds its last part's header.
        entry.crc32 = g_header.file.crc32;
        result.entries.push_back(std::move(entry));
    }
    result.errorFlag = g_call.errorFlag;
    CloseArchive();
    ReleaseCallState();
    return result;
}
