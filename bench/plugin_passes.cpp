/*
 * Drives the plug-in inside the bench process and returns counts for the caller to judge.
 * InstallBenchHost comes first, since both passes work with the services it installs.
 * DecodeArchive goes below the exports and runs the shared g_call and g_decoder through prepare,
 * open, header loop, close and release, while ListArchive uses the exported Open, GetListItem and
 * Close. That shared state and the report counter allow one pass at a time.
 */
#include "plugin_passes.h"

#include <acereader/plugin.h>

#include <cstdio>
#include <vector>

#include "allocation_count.h"
#include "archive/archive_file.h"
#include "archive/header.h"
#include "deflate_baseline.h"
#include "extract/entry_data.h"
#include "plugin/plugin_state.h"
#include "support/service_table.h"

namespace bench {

namespace {

// Raised by BenchReportError and set back to 0 at the start of each DecodeArchive, so the limit of
// five printed reports applies per decode.
uint32_t g_reports;

// The archive's check register has no final inversion; libdeflate's CRC
// inverts before and after, so the register is inverted around it.
uint32_t ACE_CALL BenchUpdateCrc(uint32_t crc, const void* data, uint32_t count) {
    return ~FastCrc32(~crc, data, count);
}

int32_t ACE_CALL BenchReportError(int32_t code, const char* text) {
    if (g_reports++ < 5) std::fprintf(stderr, "bench: report %d %s\n", code, text ? text : "");
    return 0;
}

int32_t ACE_CALL NoNextVolume(char*) { return 0; }

// Returns at most 4096 bytes, fewer for a shorter file, and an empty vector if the file cannot be
// opened.
std::vector<uint8_t> HeadOf(const std::string& path) {
    std::vector<uint8_t> head(4096);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    return head;
}

} // namespace

void InstallBenchHost() {
    // Starting from the defaults keeps valid entries for the services not replaced here.
    HostServices services = DefaultServices();
    services.UpdateCrc = BenchUpdateCrc;
    services.ReportError = BenchReportError;
    services.RequestNextVolume = NoNextVolume;
    InstallServices(services);
}

EntryPass DecodeArchive(const std::string& path) {
    EntryPass pass;
    g_reports = 0;
    // The plug-in's own call state and decoder, as Extract uses them.
    if (!StoreArchivePath(g_plugin.archivePath, path.c_str()) ||
        !PrepareCallState(g_call, g_plugin.services, g_plugin.archivePath)) {
        ReleaseCallState(g_call);
        return pass;
    }
    pass.opened = OpenArchive(g_call, true);
    if (pass.opened) {
        static uint8_t chunk[kOutputChunkSize];
        while (!g_call.errorFlag && ReadHeader(g_call, true)) {
            if (g_call.header.headType != kBlockFile) continue;
            StartEntry(g_call, g_decoder);
            if (g_call.errorFlag) break;
            // As the extraction driver reads: stored pieces may stay where the read-ahead holds them.
            const uint8_t* bytes = chunk;
            // Only the lengths are added up; bytes may point into chunk or elsewhere, so code that
            // wants the data must read through it.
            for (uint32_t n; (n = ReadEntryBytes(g_decoder, chunk, kOutputChunkSize, &bytes)) != 0;) pass.bytes += n;
            ++pass.entries;
            // Valid only after ReadEntryBytes has returned 0; before that the running value covers
            // just part of the entry.
            if (g_decoder.entry.runningCrc != g_call.header.file.crc32) ++pass.crcMismatches;
        }
        CloseArchive(g_call);
    }
    ReleaseCallState(g_call);
    pass.reports = g_reports;
    return pass;
}

ListingPass ListArchive(const std::string& path) {
    ListingPass pass;
    std::vector<uint8_t> head = HeadOf(path);
    if (Open(path.c_str(), head.data(), static_cast<int32_t>(head.size())) == 0) return pass;
    pass.opened = true;
    static ListItem item;
    static ListItemDetails details;
    uint64_t before = AllocationCount();
    while (GetListItem(&item, &details) == 1) ++pass.entries;
    pass.allocations = AllocationCount() - before;
    static ArchiveInfo info;
    Close(&info);
    return pass;
}

} // namespace bench
