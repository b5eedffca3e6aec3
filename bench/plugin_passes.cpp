#include "plugin_passes.h"

#include <acereader/plugin.h>

#include <cstdio>
#include <vector>

#include "allocation_count.h"
#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "decode/entry_stream.h"
#include "deflate_baseline.h"
#include "plugin/call_state.h"
#include "support/service_table.h"

namespace bench {

namespace {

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
    HostServices services = DefaultServices();
    services.UpdateCrc = BenchUpdateCrc;
    services.ReportError = BenchReportError;
    services.RequestNextVolume = NoNextVolume;
    InstallServices(services);
}

EntryPass DecodeArchive(const std::string& path) {
    EntryPass pass;
    g_reports = 0;
    if (!StoreArchivePath(path.c_str()) || !PrepareCallState()) {
        ReleaseCallState();
        return pass;
    }
    pass.opened = OpenArchive(true);
    if (pass.opened) {
        static uint8_t chunk[kOutputChunkSize];
        while (!g_call.errorFlag && ReadHeader(true)) {
            if (g_header.headType != kBlockFile) continue;
            StartEntryData();
            if (g_call.errorFlag) break;
            for (uint32_t n; (n = ReadEntryData(chunk, kOutputChunkSize)) != 0;) pass.bytes += n;
            ++pass.entries;
            if (g_entry.runningCrc != g_header.file.crc32) ++pass.crcMismatches;
        }
        CloseArchive();
    }
    ReleaseCallState();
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
