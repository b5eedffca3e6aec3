// File names for the POSIX calls: ANSI (1252) to UTF-8, '\' to '/'.
#include "platform/posix/names.h"

#include <cstdint>

#include "platform/text/code_pages.h"
#include "platform/text/utf8.h"

namespace {

// False when the result and its terminator do not fit size bytes.
bool AnsiToUtf8(const char* ansi, char* utf8, size_t size) {
    size_t used = 0;
    for (; *ansi != '\0'; ++ansi) {
        char bytes[kUtf8MaxBytes];
        size_t length = EncodeUtf8(AnsiToUnicode(static_cast<uint8_t>(*ansi)), bytes);
        if (size - used <= length) return false;
        for (size_t i = 0; i < length; ++i) utf8[used++] = bytes[i];
    }
    utf8[used] = '\0';
    return true;
}

} // namespace

bool NativeName(const char* name, char (&native)[kNativeNameSize]) {
    if (name == nullptr || !AnsiToUtf8(name, native, kNativeNameSize)) return false;
    // 0x5C never occurs inside a multi-byte UTF-8 sequence.
    for (char& c : native) {
        if (c == '\0') break;
        if (c == '\\') c = '/';
    }
    return true;
}
