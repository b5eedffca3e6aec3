/*
 * Runs one of the decoder's two forms over packed bytes held in memory and takes a snapshot of its
 * state after each call. Each limit drives one call, and the bytes that call produced are copied
 * out of the ring before the next call can overwrite them. Two runs with equal arguments can then
 * be compared record by record.
 */
#include "support/decoder_calls.h"

#include <cstring>

std::vector<DecoderCall> DecodeCalls(Decoder& d, const std::vector<uint8_t>& packed, bool plain,
                                     const std::vector<int>& limits, size_t total, bool wholeRing,
                                     bool stopPastData) {
    std::vector<DecoderCall> records;
    const Dictionary& ring = d.call->dictionary;
    if (wholeRing)
        for (uint32_t i = 0; i < ring.size; ++i) ring.data[i] = static_cast<uint8_t>(i * 7 + 1);
    MemorySource memory{packed.data(), static_cast<uint32_t>(packed.size())};
    EntryParameters entry{};
    entry.method = kMethodLz77;
    entry.unpackedSize = 0xFFFFFFFFu;
    entry.dictionaryBits = ring.bits;
    entry.name = "e";
    StartEntryData(d, entry, FromMemory(memory));
    // A call that produces nothing still uses up a limit, so a stalled stream ends the loop too.
    for (size_t done = 0, call = 0; done < total && call < limits.size(); ++call) {
        const uint32_t start = ring.position;
        d.lz.produced = 0;
        d.lz.limit = static_cast<int16_t>(limits[call]);
        plain ? DecodeSymbolsPlain(d) : DecodeSymbols(d);
        DecoderCall r{d.lz.produced, d.lz.blockSymbolsLeft, ring.position, d.bits.wordIndex, d.bits.bitOffset,
                      d.bits.window, {}, d.history.index, d.call->errorFlag, {}};
        std::memcpy(r.distances, d.history.distances, sizeof r.distances);
        const uint32_t produced = static_cast<uint32_t>(d.lz.produced);
        // The output may run over the ring's end. With size 1024, start 1000 and 50 bytes
        // produced, 24 come from the end and 26 from the beginning.
        const uint32_t first = produced < ring.size - start ? produced : ring.size - start;
        r.bytes.assign(ring.data + start, ring.data + start + first);
        r.bytes.insert(r.bytes.end(), ring.data, ring.data + (produced - first));
        done += produced;
        records.push_back(std::move(r));
        if (stopPastData && ReadPastData(d.bits)) break;
    }
    if (wholeRing) {
        DecoderCall last{};
        last.bytes.assign(ring.data, ring.data + ring.size);
        records.push_back(std::move(last));
    }
    return records;
}
