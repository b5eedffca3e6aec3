// What the layers below the plug-in boundary ask of the host. plugin/
// implements these over the service table that Prepare copied; nothing
// here knows the host's records.
#pragma once

#include <cstdint>

// ReportError with one of the report codes of <acereader/plugin.h>; text may be null.
void HostReport(int32_t code, const char* text);
// UpdateCrc: the CRC register continued over count bytes (no inversion).
uint32_t HostUpdateCrc(uint32_t crc, const void* data, uint32_t count);
// RequestNextVolume on the archive path; true to go on.
bool HostRequestNextVolume(char* path);

// The extraction driver's services. request is the host's record, opaque here.
bool HostSelectEntry(void* request, const char* name);
void HostAnnounceOutput(const char* outputName);
int32_t HostConfirmOutput(const char* outputName, uint32_t size, uint32_t dosTime);
bool HostPollAbort();
void HostCancelNotice();
void HostBeginEntry(int32_t mode, const char* outputName);
void HostReportProgress(uint32_t done, uint32_t total);
