/*
 * Implements the host's services as plain functions that note each call in the active
 * RecordingHost and then return a fixed answer or one from the test's callbacks. The functions
 * find their host through g_active, which the constructor sets and the destructor clears, so the
 * host must outlive every service call. Calls, Trace and Reports are views computed from the one
 * recorded list.
 */
#include "support/recording_host.h"

#include <utility>

#include "support/service_table.h"

namespace {

// Null while no host exists; the services use it without a check.
RecordingHost* g_active = nullptr;

// Appends a call to the active host's list. Null text is stored as an empty string with nullText
// set, which keeps it apart from a real empty string. The returned reference holds only until the
// next call is recorded, since the vector may move its elements.
ServiceCall& Record(const char* service, std::vector<int64_t> numbers = {}, const char* text = nullptr) {
    ServiceCall call;
    call.service = service;
    call.numbers = std::move(numbers);
    call.nullText = text == nullptr;
    if (text) call.text = text;
    g_active->calls.push_back(std::move(call));
    return g_active->calls.back();
}

int32_t ACE_CALL SelectEntry(ExtractRequest* request, const char* name) {
    // Recorded before the callback runs, so a select callback already finds this call at the end
    // of the list.
    Record("SelectEntry", {}, name);
    return g_active->select(request, name) ? 1 : 0;
}
int32_t ACE_CALL AnnounceOutput(const char* name) {
    Record("AnnounceOutput", {}, name);
    return 0;
}
uint32_t ACE_CALL UpdateCrc(uint32_t crc, const void* data, uint32_t count) {
    // The count goes up whether or not the call is recorded, and the sum is computed in both
    // cases.
    ++g_active->crcCalls;
    if (g_active->recordCrc) Record("UpdateCrc", {crc, count});
    return TestCrc(crc, data, count);
}
int32_t ACE_CALL ConfirmOutput(const char* name, uint32_t size, uint32_t time) {
    Record("ConfirmOutput", {size, time}, name);
    return g_active->confirm(name, size, time);
}
int32_t ACE_CALL PollAbort() {
    // The callback comes first here because its answer is what gets recorded.
    int32_t answer = g_active->pollAbort();
    Record("PollAbort", {answer});
    return answer;
}
int32_t ACE_CALL CancelNotice() {
    Record("CancelNotice");
    return 0;
}
int32_t ACE_CALL BeginEntry(int32_t mode, const char* name) {
    Record("BeginEntry", {mode}, name);
    return 0;
}
int32_t ACE_CALL ReportProgress(uint32_t done, uint32_t total) {
    Record("ReportProgress", {done, total});
    return 0;
}
int32_t ACE_CALL ReportError(int32_t code, const char* text) {
    Record("ReportError", {code}, text);
    return 0;
}
int32_t ACE_CALL RequestNextVolume(char* path) {
    // Copies the path before nextVolume runs: the callback may write a new path into the same
    // buffer, and the record keeps the one handed in.
    Record("RequestNextVolume", {}, path);
    return g_active->nextVolume(path);
}

} // namespace

// A second host would take over from the first, and destroying either one leaves no host active.
RecordingHost::RecordingHost() { g_active = this; }
RecordingHost::~RecordingHost() { g_active = nullptr; }

HostServices RecordingHost::Services() {
    // Starting from the defaults keeps the slots not replaced below, the reserved ones, null.
    HostServices services = DefaultServices();
    services.SelectEntry = SelectEntry;
    services.AnnounceOutput = AnnounceOutput;
    services.UpdateCrc = UpdateCrc;
    services.ConfirmOutput = ConfirmOutput;
    services.PollAbort = PollAbort;
    services.CancelNotice = CancelNotice;
    services.BeginEntry = BeginEntry;
    services.ReportProgress = ReportProgress;
    services.ReportError = ReportError;
    services.RequestNextVolume = RequestNextVolume;
    return services;
}

void RecordingHost::Install() { InstallServices(Services()); }

std::vector<ServiceCall> RecordingHost::Calls(const std::string& service) const {
    std::vector<ServiceCall> out;
    for (const ServiceCall& call : calls)
        if (call.service == service) out.push_back(call);
    return out;
}

std::vector<std::string> RecordingHost::Trace() const {
    std::vector<std::string> out;
    for (const ServiceCall& call : calls) {
        std::string line = call.service;
        for (int64_t number : call.numbers) line += " " + std::to_string(number);
        // Null text adds nothing, while an empty string leaves a trailing space. ReportProgress
        // with 5 and 10 gives "ReportProgress 5 10".
        if (!call.nullText) line += " " + call.text;
        out.push_back(line);
    }
    return out;
}

std::vector<int32_t> RecordingHost::Reports() const {
    std::vector<int32_t> out;
    for (const ServiceCall& call : calls)
        if (call.service == "ReportError") out.push_back(static_cast<int32_t>(call.numbers[0]));
    return out;
}
