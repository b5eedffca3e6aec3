// GetComment: decodes the archive comment into the host's buffer. Stands
// alone: prepares and releases its own call state and closes the archive.
#include <cstring>

#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "decode/comment.h"
#include "plugin/call_state.h"

extern "C" ACE_EXPORT int32_t ACE_CALL GetComment(const char* archiveName, char* text, int32_t textSize) {
    // A buffer without room for a terminator receives nothing, and the
    // archive is not touched.
    if (textSize < 1) return 0;
    int32_t length = 0;
    // A name too long for the archive path is refused, like a call state
    // that cannot be had: 0, and text as it was.
    if (PrepareCallState() && StoreArchivePath(archiveName) && OpenArchive(true)) {
        text[0] = 0;
        ReadComment(text, textSize);
        length = static_cast<int32_t>(std::strlen(text));
    }
    CloseArchive();
    ReleaseCallState();
    return length;
}
