// ANSI (1252) strings to and from UTF-8, and file names for the POSIX calls.
#include "platform/posix/names.h"

#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/code_pages.h"

bool AnsiToUtf8(const char* ansi, char* utf8, size_t size) {
    if (ansi == nullptr || utf8 == nullptr) return false;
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
    if (used >= size) return false;
    utf8[used] = '\0';
    return true;
}

namespace {

// The next code point of a UTF-8 string, or -1 for a malformed sequence
// (overlong forms and surrogates included).
int32_t NextCodePoint(const uint8_t*& in) {
    uint8_t lead = *in++;
    if (lead < 0x80) return lead;
    int extra;
    int32_t c;
    int32_t least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if ((*in & 0xC0) != 0x80) return -1;
        c = (c << 6) | (*in++ & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return c;
}

} // namespace

bool Utf8ToAnsi(const char* utf8, char* ansi, size_t size) {
    if (utf8 == nullptr || ansi == nullptr || size == 0) return false;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(utf8);
    size_t used = 0;
    while (*in != 0) {
        int32_t c = NextCodePoint(in);
        int byte = c < 0 ? -1 : UnicodeToAnsi(static_cast<char32_t>(c));
        if (byte < 0 || used + 1 >= size) return false;
        ansi[used++] = static_cast<char>(byte);
    }
    ansi[used] = '\0';
    return true;
}

bool NativeName(const char* name, char (&native)[kNativeNameSize]) {
    if (!AnsiToUtf8(name, native, kNativeNameSize)) return false;
    // 0x5C never occurs inside a multi-byte UTF-8 sequence.
    for (char& c : native) {
        if (c == '\0') break;
        if (c == '\\') c = '/';
    }
    return true;
}
