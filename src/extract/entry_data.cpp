// StartEntry, ExtractData and CheckEntryCrc.
#include "extract/entry_data.h"

#include "archive/archive_file.h"
#include "archive/header.h"
#include "core/host_calls.h"
#include "core/report_codes.h"
#include "extract/output_file.h"

namespace {

// The dictionary size is sent as an exponent less this.
constexpr int kMinDictionaryExponent = 10;

uint32_t ReadArchivePacked(void* call, uint8_t* destination, uint32_t count) {
    return ReadPacked(*static_cast<CallState*>(call), destination, count);
}

uint32_t ViewArchivePacked(void* call, uint32_t count, uint32_t lead, const uint8_t** bytes) {
    return ViewPacked(*static_cast<CallState*>(call), count, lead, bytes);
}

} // namespace

void StartEntry(CallState& call, Decoder& d) {
    const FileHeader& file = call.header.file;
    if (call.header.headFlags & kFlagEncrypted) {
        Fail(call, kReportEntryEncrypted, HeaderName(call.header));
        return;
    }
    EntryParameters entry;
    entry.method = file.method;
    entry.unpackedSize = file.unpackedSize;
    entry.dictionaryBits = (file.parameters & 15) + kMinDictionaryExponent;
    entry.solid = call.solid;
    entry.name = HeaderName(call.header);
    StartEntryData(d, entry, PackedSource{ReadArchivePacked, &call, ViewArchivePacked});
}

void ExtractData(CallState& call, Decoder& d, bool write, HANDLE file) {
    uint32_t done = 0;
    bool cut = false;
    for (;;) {
        // A piece for the file that is made somewhere (one the read-ahead or
        // the ring does not hold in one piece) is made where the output
        // buffer has room, so that it is not copied there afterwards.
        uint8_t* target = write ? OutputRoom(call, file, kOutputChunkSize) : call.outputChunk;
        const uint8_t* bytes = target;
        uint32_t n = ReadEntryBytes(d, target, kOutputChunkSize, &bytes);
        if (n == 0) break;
        // A stop asked for here drops this piece: it is neither counted nor written.
        if (HostPollAbort(call)) {
            cut = write;
            break;
        }
        done += n;
        // After a change of volume the header is the continuation's.
        HostReportProgress(call, done, call.header.file.unpackedSize);
        // A failed write does not end the loop: it runs on until the stream
        // ends; the file is deleted afterwards.
        if (write) WriteOutput(call, file, bytes, n);
    }
    // What the buffer holds goes to the file whatever ended the loop: a
    // file kept after a stop holds every piece it was given.
    if (write) FlushOutput(call, file);
    if (HostPollAbort(call)) return;
    // The running CRC covers the dropped piece too, so a file that lost its
    // last piece would pass the check: a file cut short is reported as such.
    if (cut && !call.errorFlag) {
        HostReport(call, kReportCrcMismatch, HeaderName(call.header));
    } else {
        CheckEntryCrc(call, d);
    }
}

void CheckEntryCrc(CallState& call, const Decoder& d) {
    // An entry the decoder stopped as damaged fails, whatever CRC its cut
    // bytes come to.
    if ((d.entry.damaged || d.entry.runningCrc != call.header.file.crc32) && !call.errorFlag)
        HostReport(call, kReportCrcMismatch, HeaderName(call.header));
}
