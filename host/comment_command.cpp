// acehost comment: the archive comment, as its writer typed it.
#include "commands.h"
#include "json_output.h"
#include "report.h"
#include "session.h"
#include "system.h"
#include "text.h"

#include <cstdio>

namespace acehost {
namespace {

// The archive header keeps its comment in the room left after the AV bytes
// (2025 bytes less their number): packed bytes beyond it, or a declared
// text longer than it less the terminator, do not come out whole. The declared length
// is the first 15 bits of the packed comment, the top bits of its first
// little-endian 32-bit word.
bool CommentWasCut(int32_t sfxOffset) {
    std::string head, why;
    size_t start = sfxOffset > 0 ? static_cast<size_t>(sfxOffset) : 0;
    if (!ReadFileHead(g_session.archivePath, start + 40 + 255, head, why) || head.size() < start + 32) return false;
    auto byte = [&](size_t at) { return at < head.size() ? static_cast<uint8_t>(head[at]) : uint32_t{0}; };
    uint32_t flags = byte(start + 5) | byte(start + 6) << 8;
    if (!(flags & 0x0002)) return false;
    size_t avSize = byte(start + 30);
    size_t room = 2025 - avSize;
    // More packed bytes than the room: the plug-in decodes only those that fit.
    uint32_t packedSize = byte(start + 31 + avSize) | byte(start + 32 + avSize) << 8;
    if (packedSize > room) return true;
    size_t packed = start + 33 + avSize;
    if (head.size() < packed + 4) return false;
    uint32_t word = byte(packed) | byte(packed + 1) << 8 | byte(packed + 2) << 16 | byte(packed + 3) << 24;
    uint32_t declared = word >> 17;
    return declared > room - 1;
}

} // namespace

ArchiveComment ReadArchiveComment(const PluginModule& plugin, const ArchiveInfo& info) {
    if (!info.hasComment) return {};
    // A comment is cut to what one header holds (about 2 KiB); this is ample.
    constexpr int32_t kCommentSize = 32 * 1024;
    std::string text(kCommentSize, '\0');
    int32_t length = plugin.getComment(g_session.archiveAnsi.c_str(), text.data(), kCommentSize);
    text.resize(length > 0 && length < kCommentSize ? static_cast<size_t>(length) : 0);
    return {CommentText(text), !text.empty() && CommentWasCut(info.sfxOffset)};
}

int RunComment(const PluginModule& plugin) {
    ArchiveDescription description;
    if (!ListArchive(plugin, [](const ListItem&, const ListItemDetails&) {}, description)) return ExitStatus();
    ArchiveComment comment = ReadArchiveComment(plugin, description.info);
    if (g_session.options.json) {
        JsonArchive(ArchiveJson(description, comment));
    } else if (!comment.text.empty()) {
        std::printf("%s\n", comment.text.c_str());
        if (comment.cut) ReportNote("the comment is cut: the archive's header could not hold it whole");
    }
    return ExitStatus();
}

} // namespace acehost
