/* A program built against an installed acereader, as a packager's user
 * would build one: it links the library (no dlopen), lists the archive
 * named on its command line through the exports and prints each entry's
 * name, one a line. */
#include <acereader/plugin.h>

#include <stdio.h>
#include <string.h>

/* CRC-32 with the reflected polynomial, bit by bit: the host's service. */
static uint32_t ACE_CALL UpdateCrc(uint32_t crc, const void* data, uint32_t count) {
    const uint8_t* bytes = data;
    for (uint32_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

static int32_t ACE_CALL ReportError(int32_t code, const char* text) {
    fprintf(stderr, "consumer: report %d %s\n", (int)code, text ? text : "");
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HostServices services;
    memset(&services, 0, sizeof services);
    services.UpdateCrc = UpdateCrc;
    services.ReportError = ReportError;
    PluginInfo info;
    memset(&info, 0, sizeof info);
    info.recordSize = (int32_t)sizeof info;
    Prepare(&services, &info);

    uint8_t head[4096];
    FILE* file = fopen(argv[1], "rb");
    if (!file) return 2;
    const size_t headLength = fread(head, 1, sizeof head, file);
    fclose(file);
    if (Open(argv[1], head, (int32_t)headLength) == 0) return 1;
    ListItem item;
    ListItemDetails details;
    while (GetListItem(&item, &details)) puts(item.itemName);
    ArchiveInfo archive;
    Close(&archive);
    return 0;
}
