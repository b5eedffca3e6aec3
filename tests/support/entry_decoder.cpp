#include "support/entry_decoder.h"

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "plugin/call_state.h"

DecodedArchive DecodeEntries(const std::string& path) {
    DecodedArchive result;
    if (!PrepareCallState()) {
        ReleaseCallState();
        return result;
    }
    if (StoreArchivePath(path.c_str()) && OpenArchive(true)) {
        result.opened = true;
        while (!g_call.errorFlag && ReadHeader(true)) {
            if (g_header.headType != kBlockFile) continue;
            DecodedEntry entry;
            entry.name = HeaderName();
            StartEntryData();
            if (g_call.errorFlag) break;
            uint8_t chunk[kOutputChunkSize];
            for (uint32_t n; (n = ReadEntryData(chunk, kOutputChunkSize)) != 0;) {
                entry.data.insert(entry.data.end(), chunk, chunk + n);
            }
            entry.crcMatches = g_entry.runningCrc == g_header.file.crc32;
            result.entries.push_back(std::move(entry));
        }
        CloseArchive();
    }
    result.errorFlag = g_call.errorFlag;
    ReleaseCallState();
    return result;
}
