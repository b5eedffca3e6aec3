// The entry data stream: starts an entry (refusing what cannot be decoded),
// then serves each read from the stored or the compressed path, both of
// which also fill the dictionary ring, and keeps the running CRC.
#include "decode/entry_stream.h"

#include <cstring>

#include "core/host_calls.h"
#include "core/report_codes.h"
#include "decode/decoder.h"
#include "decode/dictionary.h"

namespace {

static_assert(kMaxReadCount - kMatchReserve - 1 + kMatchReserve <= INT16_MAX,
              "a call's production counts in 16 bits");
static_assert(kStartBytes == kBitBufferSize, "the bit reader's words fill the call state's bit buffer");

// A damaged entry whose header claims more bytes than its data holds would
// go on decoding to the size claimed (up to 4 GiB, zeros past the packed
// data), and its CRC is known only at the end. Valid data never reads more
// than kReadAhead bytes past its packed bytes, and never makes more bytes
// than the longest match per bit consumed (each symbol takes a bit at
// least): a stream that does either, here tested once per call, is damaged.
bool Runaway(const Decoder& d, uint32_t delivered) {
    return ReadPastData(d.bits) || d.entry.delivered + delivered > kMatchReserve * ConsumedBits(d.bits);
}

} // namespace

void StartEntryData(Decoder& d, const EntryParameters& entry, PackedSource source) {
    Dictionary& ring = d.call->dictionary;
    d.entry.runningCrc = 0xFFFFFFFFu;
    d.entry.method = entry.method;
    d.entry.name = entry.name;
    d.entry.source = source;
    d.entry.solid = entry.solid;
    d.entry.delivered = 0;
    d.entry.damaged = false;
    // Unsigned, so entries of 2^31 bytes and more decode; every read still
    // lowers it by what it delivers and stops at 0.
    d.entry.remaining = entry.unpackedSize;
    if (entry.method == kMethodLz77) {
        if (entry.dictionaryBits > ring.bits) {
            Fail(*d.call, kReportDictionaryTooLarge, nullptr);
            return;
        }
        StartBits(d.bits, d.call->bitBuffer, source);
        d.lz.blockSymbolsLeft = 0;
    }
    if (!entry.solid || ring.fresh) ring.position = 0;
    // Valid data never reads ring bytes this call state has not written, but
    // a damaged or crafted stream may reach back into them: it then reads
    // zeros, never what the allocator left there from the host's memory.
    // Rather than by clearing the whole ring (4 MiB made resident and
    // written for every call), by counting what has been written: reads
    // beyond that take zeros, and a block that cannot be started, after
    // which the call delivers ring bytes it did not decode, clears them.
    if (ring.fresh) ring.written = 0;
    d.history = DistanceHistory{};
    ring.fresh = false;
}

uint32_t ReadEntryBytes(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes) {
    *bytes = buffer;
    uint32_t n = 0;
    switch (d.entry.method) {
    case kMethodStored: n = ViewStored(d, buffer, count, bytes); break;
    case kMethodLz77: n = ViewCompressed(d, buffer, count, bytes); break;
    default: Fail(*d.call, kReportUnsupportedMethod, d.entry.name); break;
    }
    // Also with n == 0, as the host may expect one call per read.
    d.entry.runningCrc = HostUpdateCrc(*d.call, d.entry.runningCrc, *bytes, n);
    return n;
}

uint32_t ReadEntryData(Decoder& d, uint8_t* buffer, uint32_t count) {
    const uint8_t* bytes = buffer;
    const uint32_t n = ReadEntryBytes(d, buffer, count, &bytes);
    if (bytes != buffer) std::memcpy(buffer, bytes, n);
    return n;
}

// A piece the source holds whole is handed on where it lies: the bytes
// cross no copy on their way from the archive's read-ahead to the CRC and
// the output file. Any other piece (one that crosses the end of the
// source's buffer, or ends a volume's part of the entry) is read as
// ReadStored reads it.
uint32_t ViewStored(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes) {
    const PackedSource source = d.entry.source;
    const uint32_t want = count < d.entry.remaining ? count : d.entry.remaining;
    if (source.view != nullptr && want > 0 && source.view(source.context, want, 0, bytes) == want) {
        d.entry.remaining -= want;
        if (d.entry.solid) AppendToDictionary(d.call->dictionary, *bytes, want);
        return want;
    }
    *bytes = buffer;
    return ReadStored(d, buffer, count);
}

uint32_t ReadStored(Decoder& d, uint8_t* buffer, uint32_t count) {
    // Each piece is read straight to where it is delivered: staging it in
    // the bit buffer first would only add a copy, and nothing else reads it.
    const PackedSource source = d.entry.source;
    uint32_t total = 0;
    for (;;) {
        uint32_t want = count < d.entry.remaining ? count : d.entry.remaining;
        if (want > kStoredPiece) want = kStoredPiece;
        // A short read across volumes can leave a hole inside the piece; it
        // then holds earlier bytes of this call (the buffers start cleared).
        const uint32_t n = source.read(source.context, buffer + total, want);
        if (n == 0) break;
        d.entry.remaining -= n;
        total += n;
        count -= n;
    }
    // Only the entries after it in a solid archive read the ring back. In
    // any other archive every entry starts the ring afresh, so the copy is
    // left out: valid data never reads bytes of an earlier entry there, and a
    // damaged entry that reaches back before its own start finds what the
    // earlier compressed entries left, or zeros where nothing was written.
    if (d.entry.solid) AppendToDictionary(d.call->dictionary, buffer, total);
    return total;
}

namespace {

// The next bytes of the entry decoded into the ring: their count, the
// first at ring index *start.
uint32_t DecodeCompressed(Decoder& d, uint32_t count, uint32_t* start) {
    Dictionary& ring = d.call->dictionary;
    // One call's bytes must still be in the ring when they are copied out,
    // and its production counts in 16 bits.
    if (count > ring.size) count = ring.size;
    if (count > kMaxReadCount) count = kMaxReadCount;
    *start = ring.position;
    d.lz.produced = 0;
    d.lz.limit = static_cast<int16_t>(count - kMatchReserve);
    if (static_cast<uint32_t>(d.lz.limit) > d.entry.remaining) d.lz.limit = static_cast<int16_t>(d.entry.remaining);
    if (d.entry.remaining == 0 || d.lz.limit == 0) return 0;

    DecodeSymbols(d);
    // A damaged stream's last match may run past the entry's end: only the
    // entry's own bytes are delivered, and the ring's position is set back to
    // follow them, so that the next entry of a solid archive continues right
    // after the last byte delivered. On valid data this changes nothing.
    uint32_t delivered = static_cast<uint32_t>(d.lz.produced);
    if (delivered > d.entry.remaining) delivered = d.entry.remaining;
    ring.position = (*start + delivered) & ring.mask;
    d.entry.remaining -= delivered;
    // The call that finds the damage still delivers its bytes, which may
    // end the entry's own data; nothing is decoded after them.
    if (Runaway(d, delivered)) {
        d.entry.damaged = true;
        d.entry.remaining = 0;
    }
    d.entry.delivered += delivered;
    return delivered;
}

} // namespace

// The bytes a call decodes lie in the ring in one piece unless they wrap
// at its end: such a piece is handed on where it lies, the others copied.
uint32_t ViewCompressed(Decoder& d, uint8_t* buffer, uint32_t count, const uint8_t** bytes) {
    const Dictionary& ring = d.call->dictionary;
    uint32_t start = 0;
    const uint32_t n = DecodeCompressed(d, count, &start);
    if (ring.size - start >= n) {
        *bytes = ring.data + start;
    } else {
        CopyFromDictionary(ring, start, n, buffer);
    }
    return n;
}
