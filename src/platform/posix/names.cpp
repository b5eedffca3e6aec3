// File names for the POSIX calls: ANSI (1252) to UTF-8, '\' to '/'.
#include "platform/posix/names.h"

#include <cstdint>

#include "platform/posix/code_pages.h"

namespace {

// False when the result and its terminator do not fit size bytes.
bool AnsiToUtf8(const char* ansi, char* utf8, size_t size) {
    size_t used = 0;
    for (; *ansi != '\0'; ++ansi) {
        char32_t c = AnsiToUnicode(static_cast<uint8_t>(*ansi));
        uint8_t bytes[3];
        size_t length;
        if (c < 0x80) {
            bytes[0] = static_cast<uint8_t>(c);
            length = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
            bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            length = 2;
        } else {
            bytes[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
            bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            length = 3;
        }
        if (size - used <= length) return false;
        for (size_t i = 0; i < length; ++i) utf8[used++] = static_cast<char>(bytes[i]);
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
