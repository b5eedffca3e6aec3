/*
 * Supplies a host service table that accepts everything, and hands a table to the plug-in's
 * Prepare. The stubs keep no state, so a table from DefaultServices works without any host object.
 * Tests overwrite single slots before passing it to InstallServices.
 */
#include "support/service_table.h"

#include <zlib.h>

#include <cstring>

namespace {

int32_t ACE_CALL SelectAll(ExtractRequest*, const char*) { return 1; }
int32_t ACE_CALL Ignore(const char*) { return 0; }
uint32_t ACE_CALL Crc(uint32_t crc, const void* data, uint32_t count) { return TestCrc(crc, data, count); }
int32_t ACE_CALL ConfirmAll(const char*, uint32_t, uint32_t) { return 'Y'; }
// Fills two slots: for PollAbort the 0 means go on, for CancelNotice it is just a return value.
int32_t ACE_CALL NoAnswer() { return 0; }
int32_t ACE_CALL IgnoreEntry(int32_t, const char*) { return 0; }
int32_t ACE_CALL IgnoreProgress(uint32_t, uint32_t) { return 0; }
int32_t ACE_CALL IgnoreReport(int32_t, const char*) { return 0; }
int32_t ACE_CALL TakeNextVolume(char*) { return 1; }

} // namespace

uint32_t TestCrc(uint32_t crc, const void* data, size_t count) {
    // zlib inverts before and after; the plug-in's register is not inverted.
    return ~static_cast<uint32_t>(::crc32(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), static_cast<uInt>(count)));
}

HostServices DefaultServices() {
    HostServices services;
    std::memset(&services, 0, sizeof services);
    services.SelectEntry = SelectAll;
    services.AnnounceOutput = Ignore;
    services.UpdateCrc = Crc;
    services.ConfirmOutput = ConfirmAll;
    services.PollAbort = NoAnswer;
    services.CancelNotice = NoAnswer;
    services.BeginEntry = IgnoreEntry;
    services.ReportProgress = IgnoreProgress;
    services.ReportError = IgnoreReport;
    services.RequestNextVolume = TakeNextVolume;
    return services;
}

void InstallServices(const HostServices& services) {
    PluginInfo info;
    std::memset(&info, 0, sizeof info);
    // Set after the memset, which would wipe it out.
    info.recordSize = sizeof info;
    // The record is local: whatever Prepare writes into it is dropped on return.
    Prepare(&services, &info);
}
