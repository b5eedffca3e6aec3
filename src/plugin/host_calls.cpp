// The lower layers' host calls, over the copied service table. Where a
// service answers with 8 bits, only the low 8 bits count.
#include "archive/host_calls.h"

#include "plugin/services.h"

// Forwards each host call to its entry in g_host without testing that entry, so the table must be
// filled before the first call. Yes-or-no answers are narrowed by Low8, while HostConfirmOutput
// passes its number on whole.
HostServices g_host;

namespace {
// An answer of 0x100 counts as no, 0x101 as yes.
bool Low8(int32_t answer) { return (static_cast<uint32_t>(answer) & 0xFFu) != 0; }
} // namespace

void HostReport(int32_t code, const char* text) { g_host.ReportError(code, text); }

uint32_t HostUpdateCrc(uint32_t crc, const void* data, uint32_t count) { return g_host.UpdateCrc(crc, data, count); }

bool HostRequestNextVolume(char* path) { return Low8(g_host.RequestNextVolume(path)); }

// request must point to an ExtractRequest, because the cast from void* checks nothing.
bool HostSelectEntry(void* request, const char* name) {
    return Low8(g_host.SelectEntry(static_cast<ExtractRequest*>(request), name));
}

void HostAnnounceOutput(const char* outputName) { g_host.AnnounceOutput(outputName); }

int32_t HostConfirmOutput(const char* outputName, uint32_t size, uint32_t dosTime) {
    return g_host.ConfirmOutput(outputName, size, dosTime);
}

bool HostPollAbort() { return Low8(g_host.PollAbort()); }

void HostCancelNotice() { g_host.CancelNotice(); }

void HostBeginEntry(int32_t mode, const char* outputName) { g_host.BeginEntry(mode, outputName); }

void HostReportProgress(uint32_t done, uint32_t total) { g_host.ReportProgress(done, total); }
