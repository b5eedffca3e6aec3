// The decoding step of GetComment: the comment of the header in the call
// state's record, decoded in place and copied into the host's buffer.
#pragma once

#include <cstdint>

#include "core/call_state.h"
#include "decode/decoder.h"

// text (textSize >= 1 bytes, terminator included) receives the comment of
// the header in the record, if it has one, and is then wholly written;
// without a comment it is left as it is. Reads nothing from the archive
// file and reports nothing.
void ReadComment(CallState& call, Decoder& d, char* text, int32_t textSize);
