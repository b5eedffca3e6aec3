// The entry data stream: starts an entry (refusing what cannot be decoded),
// then serves each read from the stored or the compressed path, both of
// which also fill the dictionary ring, and keeps the running CRC.
#include "decode/entry_stream.h"

#include <acereader/plugin.h>

#include <cstring>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"
#include "decode/bit_reader.h"
#include "decode/dictionary.h"
#include "decode/lz77.h"

EntryStream g_entry;

namespace {

constexpr int kMinDictionaryExponent = 10;

static_assert(kMaxReadCount - kMatchReserve - 1 + kMatchReserve <= INT16_MAX,
              "a call's production counts in 16 bits");

void Refuse(int32_t code, const char* text) {
    HostReport(code, text);
    g_call.errorFlag = true;
}

} // namespace

void StartEntryData() {
    const FileHeader& file = g_header.file;
    Dictionary& ring = g_call.dictionary;
    if (g_header.headFlags & kFlagEncrypted) {
        Refuse(ACE_ENTRY_ENCRYPTED, HeaderName());
        return;
    }
    g_entry.runningCrc = 0xFFFFFFFFu;
    g_entry.method = file.method;
    // Unsigned, so entries of 2^31 bytes and more decode; every read still
    // lowers it by what it delivers and stops at 0.
    g_entry.remaining = file.unpackedSize;
    if (file.method == kMethodLz77) {
        if ((file.parameters & 15) + kMinDictionaryExponent > ring.bits) {
            Refuse(ACE_DICTIONARY_TOO_LARGE, nullptr);
            return;
        }
        StartBits();
        g_lz.blockSymbolsLeft = 0;
    }
    if (!g_solid || ring.fresh) ring.position = 0;
    // Valid data never reads ring bytes this call state has not written, but
    // a damaged or crafted stream may reach back into them: it then reads
    // zeros, never what the allocator left there from the host's memory.
    // Rather than by clearing the whole ring (4 MiB made resident and
    // written for every call), by counting what has been written: reads
    // beyond that take zeros, and a block that cannot be started, after
    // which the call delivers ring bytes it did not decode, clears them.
    if (ring.fresh) ring.written = 0;
    g_history = DistanceHistory{};
    ring.fresh = false;
}

uint32_t ReadEntryData(uint8_t* buffer, uint32_t count) {
    uint32_t n = 0;
    switch (g_entry.method) {
    case kMethodStored: n = ReadStored(buffer, count); break;
    case kMethodLz77: n = ReadCompressed(buffer, count); break;
    default: Refuse(ACE_UNSUPPORTED_METHOD, HeaderName()); break;
    }
    // Also with n == 0, as the host may expect one call per read.
    g_entry.runningCrc = HostUpdateCrc(g_entry.runningCrc, buffer, n);
    return n;
}

uint32_t ReadStored(uint8_t* buffer, uint32_t count) {
    // Each piece is read straight to where it is delivered: staging it in
    // the bit buffer first would only add a copy, and nothing else reads it.
    uint32_t total = 0;
    for (;;) {
        uint32_t want = count < g_entry.remaining ? count : g_entry.remaining;
        if (want > kStoredPiece) want = kStoredPiece;
        // A short read across volumes can leave a hole inside the piece; it
        // then holds earlier bytes of this call (the buffers start cleared).
        const uint32_t n = ReadPacked(buffer + total, want);
        if (n == 0) break;
        g_entry.remaining -= n;
        total += n;
        count -= n;
    }
    AppendToDictionary(buffer, total);
    return total;
}

uint32_t ReadCompressed(uint8_t* buffer, uint32_t count) {
    Dictionary& ring = g_call.dictionary;
    // One call's bytes must still be in the ring when they are copied out,
    // and its production counts in 16 bits.
    if (count > ring.size) count = ring.size;
    if (count > kMaxReadCount) count = kMaxReadCount;
    const uint32_t start = ring.position;
    g_lz.produced = 0;
    g_lz.limit = static_cast<int16_t>(count - kMatchReserve);
    if (static_cast<uint32_t>(g_lz.limit) > g_entry.remaining) g_lz.limit = static_cast<int16_t>(g_entry.remaining);
    if (g_entry.remaining == 0 || g_lz.limit == 0) return 0;

    DecodeSymbols();
    // A damaged stream's last match may run past the entry's end: only the
    // entry's own bytes are delivered, and the ring's position is set back to
    // follow them, so that the next entry of a solid archive continues right
    // after the last byte delivered. On valid data this changes nothing.
    uint32_t delivered = static_cast<uint32_t>(g_lz.produced);
    if (delivered > g_entry.remaining) delivered = g_entry.remaining;
    CopyFromDictionary(start, delivered, buffer);
    ring.position = (start + delivered) & ring.mask;
    g_entry.remaining -= delivered;
    return delivered;
}
