// acehost comment: the archive comment, as its writer typed it.
#include "commands.h"
#include "report.h"
#include "session.h"
#include "text.h"

#include <cstdio>

namespace acehost {

std::string ArchiveComment(const PluginModule& plugin) {
    // A comment is cut to what one header holds (about 2 KiB); this is ample.
    constexpr int32_t kCommentSize = 32 * 1024;
    std::string text(kCommentSize, '\0');
    int32_t length = plugin.getComment(g_session.archiveAnsi.c_str(), text.data(), kCommentSize);
    text.resize(length > 0 && length < kCommentSize ? static_cast<size_t>(length) : 0);
    return CommentText(text);
}

int RunComment(const PluginModule& plugin) {
    std::string comment = ArchiveComment(plugin);
    if (g_session.options.json) {
        std::printf("{\"archive\":%s,\"comment\":%s,\"errors\":%d}\n", JsonString(AnsiToUtf8(g_session.archiveAnsi)).c_str(),
                    JsonString(comment).c_str(), g_session.errors);
    } else if (!comment.empty()) {
        std::printf("%s\n", comment.c_str());
    }
    return ExitStatus();
}

} // namespace acehost
