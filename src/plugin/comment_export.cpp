// GetComment: decodes the archive comment into the host's buffer. Stands
// alone: prepares and releases its own call state and closes the archive.
#include <cstring>

#include "archive/archive_file.h"
#include "extract/comment_text.h"
#include "plugin/plugin_state.h"

extern "C" ACE_EXPORT int32_t ACE_CALL GetComment(const char* archiveName, char* text, int32_t textSize) {
    // A buffer without room for a terminator receives nothing, and the
    // archive is not touched.
    if (textSize < 1) return 0;
    // The text is emptied before anything can fail, so that a host which
    // takes text as it stands after a failed call (0) finds a terminated
    // empty string rather than its buffer's old bytes.
    text[0] = 0;
    int32_t length = 0;
    // A name too long for the archive path is refused, like a call state
    // that cannot be had.
    if (PrepareCallState(g_call, g_plugin.services, g_plugin.archivePath) &&
        StoreArchivePath(g_plugin.archivePath, archiveName) && OpenArchive(g_call, true)) {
        ReadComment(g_call, g_decoder, text, textSize);
        length = static_cast<int32_t>(std::strlen(text));
    }
    CloseArchive(g_call);
    ReleaseCallState(g_call);
    return length;
}
