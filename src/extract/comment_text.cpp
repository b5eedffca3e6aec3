#include "extract/comment_text.h"

#include <cstring>

#include "archive/comment_area.h"
#include "decode/comment.h"

static_assert(kMaxCommentCapacity == static_cast<int32_t>(kArchiveTailSize) - 2,
              "the comment decoder's largest area is what an archive header's tail leaves");

void ReadComment(CallState& call, Decoder& d, char* text, int32_t textSize) {
    CommentArea area;
    if (!FindCommentArea(call.header, area)) return;
    // A name that leaves no room for a comment area gives an empty text.
    size_t textLength = 0;
    if (area.capacity > 0) {
        DecodeComment(d, area.start, area.capacity, area.packedLength);
        // The text is terminated within the area.
        textLength = std::strlen(reinterpret_cast<const char*>(area.start));
        if (textLength > static_cast<size_t>(textSize) - 1) textLength = static_cast<size_t>(textSize) - 1;
        std::memcpy(text, area.start, textLength);
    }
    std::memset(text + textLength, 0, static_cast<size_t>(textSize) - textLength);
}
