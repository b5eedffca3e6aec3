/*
 * Walks an archive's headers and collects the name, data and CRC verdict of each file entry it
 * decodes. Each entry is started and then read in chunks until a read returns 0, which must happen
 * before the next header is read. An error ends the walk, and the state is released on every path.
 */
#include "support/entry_decoder.h"

#include <memory>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "extract/entry_data.h"
#include "support/test_call.h"

DecodedArchive DecodeEntries(const std::string& path) {
    DecodedArchive result;
    auto state = std::make_unique<TestCall>();
    CallState& call = state->call;
    if (!state->Prepare()) {
        state->Release();
        return result;
    }
    if (state->Open(path)) {
        result.opened = true;
        while (!call.errorFlag && ReadHeader(call, true)) {
            if (call.header.headType != kBlockFile) continue;
            DecodedEntry entry;
            entry.name = HeaderName(call.header);
            StartEntry(call, state->decoder);
            // An entry that cannot be started is left out of the result; only errorFlag tells of
            // it.
            if (call.errorFlag) break;
            uint8_t chunk[kOutputChunkSize];
            for (uint32_t n; (n = ReadEntryData(state->decoder, chunk, kOutputChunkSize)) != 0;) {
                entry.data.insert(entry.data.end(), chunk, chunk + n);
            }
            // Compared after the last read, when runningCrc covers all the data. Damage fails the
            // entry even if the sums agree.
            entry.crcMatches = !state->decoder.entry.damaged && state->decoder.entry.runningCrc == call.header.file.crc32;
            result.entries.push_back(std::move(entry));
        }
        CloseArchive(call);
    }
    result.errorFlag = call.errorFlag;
    state->Release();
    return result;
}
