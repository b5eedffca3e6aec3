// What the layers below the exports ask of the host, through the service
// table the call state is bound to. Only core/host_calls.cpp knows the
// table's layout; everything else sees these calls.
#pragma once

#include <cstdint>

#include "core/call_state.h"

// ReportError with one of the codes of core/report_codes.h; text may be null.
void HostReport(const CallState& call, int32_t code, const char* text);
// The one way to fail: the report, and the call's errorFlag set, after
// which the call does no further work on the archive.
void Fail(CallState& call, int32_t code, const char* text);
// UpdateCrc: the CRC register continued over count bytes (no inversion).
uint32_t HostUpdateCrc(const CallState& call, uint32_t crc, const void* data, uint32_t count);
// RequestNextVolume on the archive path; true to go on.
bool HostRequestNextVolume(const CallState& call, char* path);

// The extraction driver's services. request is the host's record, opaque here.
bool HostSelectEntry(const CallState& call, void* request, const char* name);
void HostAnnounceOutput(const CallState& call, const char* outputName);
int32_t HostConfirmOutput(const CallState& call, const char* outputName, uint32_t size, uint32_t dosTime);
bool HostPollAbort(const CallState& call);
void HostCancelNotice(const CallState& call);
void HostBeginEntry(const CallState& call, int32_t mode, const char* outputName);
void HostReportProgress(const CallState& call, uint32_t done, uint32_t total);
