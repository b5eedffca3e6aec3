// Extract: extracts or tests the entries the host selects. Self-contained:
// prepares its own call state, opens the archive by name, and closes
// whatever volume is open and releases the call state before it returns.
#include <cstring>

#include "archive/archive_file.h"
#include "extract/extract.h"
#include "plugin/plugin_state.h"

namespace {

// How many selected entries the request can want: as many as it names,
// unless an item is a directory or a pattern, which may stand for any
// number of entries (0: no limit, the whole volume is walked).
int32_t RequestLimit(const ExtractRequest& request) {
    if (request.itemCount <= 0 || request.items == nullptr) return 0;
    for (int32_t i = 0; i < request.itemCount; ++i) {
        const ListItem& item = request.items[i];
        if (item.itemAttributes & ACE_ATTRIBUTE_DIRECTORY) return 0;
        // The name's field bounds the search when the host left it unterminated.
        for (size_t k = 0; k < sizeof item.itemName && item.itemName[k] != '\0'; ++k)
            if (item.itemName[k] == '?' || item.itemName[k] == '*') return 0;
    }
    return request.itemCount;
}

} // namespace

extern "C" ACE_EXPORT void ACE_CALL Extract(ExtractRequest* request) {
    // An archive name without a terminator in its field, or too long for the
    // archive path, is not extracted at all.
    if (std::memchr(request->archiveName, '\0', sizeof request->archiveName) == nullptr) return;
    if (!StoreArchivePath(g_plugin.archivePath, request->archiveName)) return;
    if (!PrepareCallState(g_call, g_plugin.services, g_plugin.archivePath)) {
        ReleaseCallState(g_call);
        return;
    }
    if (!OpenArchive(g_call, true)) {
        ReleaseCallState(g_call);
        return;
    }
    ExtractJob job;
    job.request = request;
    job.keepPaths = request->keepPaths != 0;
    job.testOnly = request->testOnly != 0;
    job.limit = RequestLimit(*request);
    ExtractEntries(g_call, g_decoder, job);
    CloseArchive(g_call);
    ReleaseCallState(g_call);
}
