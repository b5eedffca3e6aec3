// ExtractEntries: the walk over the block headers of one Extract call.
#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "archive/host_calls.h"
#include "archive/output_name.h"
#include "decode/entry_stream.h"
#include "extract/entry_data.h"
#include "extract/extract.h"
#include "extract/output_file.h"

namespace {

inline constexpr uint32_t kOutputNameSize = 512;

// A selected entry with testOnly clear. In a solid archive a file that gets
// no output (the host answered 67 or 78, its name was refused or it could
// not be created) is still decoded, told to BeginEntry as mode 2, so that
// the entries after it find its bytes in the dictionary. A directory holds
// no data and is not decoded.
void ExtractEntry(const char* outputName, bool nameFits) {
    uint32_t attributes = g_header.file.attributes;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (nameFits) {
        file = CreateOutput(outputName, attributes);
    } else {
        // A name that does not fit the output name is refused rather than
        // cut: a cut name is another file, which may even clash with a
        // later entry.
        HostReport(ACE_CREATE_FAILED, outputName);
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (g_solid && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            HostBeginEntry(ACE_MODE_SOLID_SKIP, outputName);
            ExtractData(false, INVALID_HANDLE_VALUE);
        }
        return;
    }
    HostBeginEntry(ACE_MODE_EXTRACT, outputName);
    ExtractData(true, file);
    // Time and attributes come from the header read last, the continuation
    // header when the entry spanned volumes, and are set before the file may
    // be deleted.
    SetOutputTime(file);
    // A platform that gathers writes (POSIX) may meet the file system's
    // refusal only when it writes out the last pieces, here: that is a
    // failed write like any other.
    if (!CloseHandle(file)) {
        HostReport(ACE_WRITE_FAILED, nullptr);
        g_call.errorFlag = true;
    }
    SetFileAttributesA(outputName, g_header.file.attributes);
    if (g_call.errorFlag || HostPollAbort()) RemoveOutput(outputName);
}

} // namespace

void ExtractEntries(const ExtractJob& job) {
    char outputName[kOutputNameSize];
    int32_t limit = job.limit;
    for (;;) {
        if (!ReadHeader(true)) return;
        if (HostPollAbort()) return;
        if (g_header.headType != kBlockFile) continue;
        bool nameFits = BuildOutputName(outputName, kOutputNameSize, job.keepPaths);
        // Asked before solidity is considered: the host sees every file header.
        bool selected = HostSelectEntry(job.request, HeaderName());
        if (!selected && !g_solid) continue;
        // Refuses encrypted entries and too small a dictionary before the
        // host hears anything about the output.
        StartEntryData();
        if (!g_call.errorFlag) {
            if (selected && !job.testOnly) {
                ExtractEntry(outputName, nameFits);
            } else {
                HostBeginEntry(selected ? ACE_MODE_TEST : ACE_MODE_SOLID_SKIP, outputName);
                ExtractData(false, INVALID_HANDLE_VALUE);
            }
        }
        // Counted whatever became of the entry; a limit of 0 or less is none.
        if (selected && limit > 0 && --limit == 0) return;
    }
}
