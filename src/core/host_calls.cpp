// The host calls over the service table the call state is bound to. Where
// a service answers with 8 bits, only the low 8 bits count.
#include "core/host_calls.h"

#include <acereader/plugin.h>

#include "core/report_codes.h"

// Report codes pass to ReportError untranslated, so a value that drifts apart in either header
// must stop the build.
static_assert(kReportCrcMismatch == ACE_CRC_MISMATCH && kReportOpenFailed == ACE_OPEN_FAILED &&
                  kReportBadArchive == ACE_BAD_ARCHIVE && kReportDictionaryTooLarge == ACE_DICTIONARY_TOO_LARGE &&
                  kReportReadFailed == ACE_READ_FAILED && kReportWriteFailed == ACE_WRITE_FAILED &&
                  kReportUnsupportedMethod == ACE_UNSUPPORTED_METHOD &&
                  kReportEntryEncrypted == ACE_ENTRY_ENCRYPTED && kReportCreateFailed == ACE_CREATE_FAILED,
              "core's report codes are the host interface's");
static_assert(kConfirmCancel == ACE_CONFIRM_CANCEL && kConfirmNo == ACE_CONFIRM_NO, "the confirm answers");
static_assert(kModeExtract == ACE_MODE_EXTRACT && kModeTest == ACE_MODE_TEST &&
                  kModeSolidSkip == ACE_MODE_SOLID_SKIP,
              "the BeginEntry modes");

namespace {
// Masking comes before the test, since the upper 24 bits may be leftovers: 0x100 counts as false,
// 0x101 as true.
bool Low8(int32_t answer) { return (static_cast<uint32_t>(answer) & 0xFFu) != 0; }
} // namespace

void HostReport(const CallState& call, int32_t code, const char* text) { call.host->ReportError(code, text); }

// Nothing is thrown or returned here, so the caller must itself stop and unwind; a second call
// reports again.
void Fail(CallState& call, int32_t code, const char* text) {
    // While ReportError runs, errorFlag still has its earlier value.
    HostReport(call, code, text);
    call.errorFlag = true;
}

uint32_t HostUpdateCrc(const CallState& call, uint32_t crc, const void* data, uint32_t count) {
    return call.host->UpdateCrc(crc, data, count);
}

// The host gets the caller's own buffer, not a copy, and may write to it through the non-const
// pointer.
bool HostRequestNextVolume(const CallState& call, char* path) { return Low8(call.host->RequestNextVolume(path)); }

bool HostSelectEntry(const CallState& call, void* request, const char* name) {
    // The cast is unchecked: request must have started out as an ExtractRequest pointer.
    return Low8(call.host->SelectEntry(static_cast<ExtractRequest*>(request), name));
}

void HostAnnounceOutput(const CallState& call, const char* outputName) { call.host->AnnounceOutput(outputName); }

// The answer skips Low8 because callers compare all 32 bits: 67 is kConfirmCancel, but 67 + 256 =
// 323 is not.
int32_t HostConfirmOutput(const CallState& call, const char* outputName, uint32_t size, uint32_t dosTime) {
    return call.host->ConfirmOutput(outputName, size, dosTime);
}

bool HostPollAbort(const CallState& call) { return Low8(call.host->PollAbort()); }

void HostCancelNotice(const CallState& call) { call.host->CancelNotice(); }

void HostBeginEntry(const CallState& call, int32_t mode, const char* outputName) {
    call.host->BeginEntry(mode, outputName);
}

// Neither count is checked or clamped, so a total of zero reaches the host as it is.
void HostReportProgress(const CallState& call, uint32_t done, uint32_t total) {
    call.host->ReportProgress(done, total);
}
