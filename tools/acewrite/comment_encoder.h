// The comment encoder: packs a comment text as the plug-in's comment
// decoder reads it (a 15-bit length, one code table for symbols 0..282,
// then literals and matches whose source the context predicts).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace acewrite {

inline constexpr size_t kMaxCommentText = 32767; // the 15-bit declared length

// The packed comment for text (at most kMaxCommentText bytes; throws
// std::invalid_argument beyond). Every match is taken from the source the
// decoder predicts, greedily the longest one it offers; positions 0 and 1,
// which have no context, are always literals.
std::vector<uint8_t> EncodeComment(std::span<const uint8_t> text);
inline std::vector<uint8_t> EncodeComment(std::string_view text) {
    return EncodeComment(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace acewrite
