// ExtractEntries: the walk over the block headers of one Extract call.
#include "archive/header.h"
#include "archive/output_name.h"
#include "core/host_calls.h"
#include "core/report_codes.h"
#include "extract/entry_data.h"
#include "extract/extract.h"
#include "extract/name_parts.h"
#include "extract/output_file.h"

namespace {

// A selected entry with testOnly clear. In a solid archive a file that gets
// no output (the host answered 67 or 78, its name was refused or it could
// not be created) is still decoded, told to BeginEntry as mode 2, so that
// the entries after it find its bytes in the dictionary. A directory holds
// no data and is not decoded.
void ExtractEntry(CallState& call, Decoder& d, const char* outputName, bool nameFits, CheckedDirectories& checked) {
    uint32_t attributes = call.header.file.attributes;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (nameFits) {
        file = CreateOutput(call, outputName, attributes, checked);
    } else {
        // A name that does not fit the output name is refused rather than
        // cut: a cut name is another file, which may even clash with a
        // later entry.
        HostReport(call, kReportCreateFailed, outputName);
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (call.solid && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            HostBeginEntry(call, kModeSolidSkip, outputName);
            ExtractData(call, d, false, INVALID_HANDLE_VALUE);
        }
        return;
    }
    HostBeginEntry(call, kModeExtract, outputName);
    ExtractData(call, d, true, file);
    // Time and attributes come from the header read last, the continuation
    // header when the entry spanned volumes, and are set before the file may
    // be deleted.
    SetOutputTime(call.header, file);
    // A file system may refuse written bytes only when the file is closed
    // (writes it deferred): that is a failed write like any other.
    if (!CloseHandle(file)) Fail(call, kReportWriteFailed, nullptr);
    SetOutputAttributes(outputName, call.header.file.attributes);
    if (call.errorFlag || HostPollAbort(call)) RemoveOutput(outputName);
}

} // namespace

void ExtractEntries(CallState& call, Decoder& d, const ExtractJob& job) {
    char outputName[kOutputNameSize];
    CheckedDirectories checked;
    int32_t limit = job.limit;
    for (;;) {
        if (!ReadHeader(call, true)) return;
        if (HostPollAbort(call)) return;
        if (call.header.headType != kBlockFile) continue;
        bool nameFits = BuildOutputName(call.header, outputName, kOutputNameSize, job.keepPaths);
        // Asked before solidity is considered: the host sees every file header.
        bool selected = HostSelectEntry(call, job.request, HeaderName(call.header));
        if (!selected && !call.solid) continue;
        // Refuses encrypted entries and too small a dictionary before the
        // host hears anything about the output.
        StartEntry(call, d);
        if (!call.errorFlag) {
            if (selected && !job.testOnly) {
                ExtractEntry(call, d, outputName, nameFits, checked);
            } else {
                HostBeginEntry(call, selected ? kModeTest : kModeSolidSkip, outputName);
                ExtractData(call, d, false, INVALID_HANDLE_VALUE);
            }
        }
        // Counted whatever became of the entry; a limit of 0 or less is none.
        if (selected && limit > 0 && --limit == 0) return;
    }
}
