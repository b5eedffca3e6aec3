/*
 * Decodes an archive entry by entry and keeps a detailed record of how each one went: the size of
 * each read, where its bytes lay, both CRC values, and whether it was refused or damaged.
 * ReadHeader moves from block to block, StartEntry readies the decoder, and the read loop drains
 * it. Unlike the decoding, the walk over headers goes on after an error.
 */
#include "support/entry_driver.h"

#include <memory>

#include "archive/archive_file.h"
#include "archive/header.h"
#include "extract/entry_data.h"
#include "support/test_call.h"

DecodedArchive DecodeArchive(const std::string& path, uint32_t count, bool inPlace) {
    DecodedArchive result;
    std::vector<uint8_t> chunk(count);
    auto state = std::make_unique<TestCall>();
    CallState& call = state->call;
    Decoder& decoder = state->decoder;
    if (!state->Prepare() || !state->Open(path)) {
        state->Release();
        return result;
    }
    result.opened = true;
    while (ReadHeader(call, true)) {
        if (call.header.headType != kBlockFile) continue;
        DecodedEntry entry;
        entry.name = HeaderName(call.header);
        // As in an extraction, every file entry reaches StartEntry (which
        // may report again), but none is decoded once errorFlag is set.
        const bool failedBefore = call.errorFlag;
        StartEntry(call, decoder);
        // Only the entry that turned errorFlag on counts as refused; those after it are neither
        // refused nor decoded.
        entry.refused = !failedBefore && call.errorFlag;
        if (!call.errorFlag) {
            entry.decoded = true;
            for (;;) {
                // Reset for each read, so that bytes differs from the chunk only when
                // ReadEntryBytes pointed it elsewhere.
                const uint8_t* bytes = chunk.data();
                const uint32_t n = inPlace ? ReadEntryBytes(decoder, chunk.data(), count, &bytes)
                                           : ReadEntryData(decoder, chunk.data(), count);
                // Stored before the end check, so that the closing 0 is in the list as well.
                entry.reads.push_back(n);
                if (n == 0) break;
                if (bytes != chunk.data()) ++entry.readsInPlace;
                entry.data.insert(entry.data.end(), bytes, bytes + n);
            }
            entry.runningCrc = decoder.entry.runningCrc;
            entry.damaged = decoder.entry.damaged;
        }
        // After a split entry the record holds its last part's header.
        entry.crc32 = call.header.file.crc32;
        result.entries.push_back(std::move(entry));
    }
    result.errorFlag = call.errorFlag;
    CloseArchive(call);
    state->Release();
    return result;
}
