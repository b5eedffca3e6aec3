// UTF-8 encoding and decoding.
#include "platform/text/utf8.h"

#include <cstdint>

// The value's range picks the length, and every byte after the first carries six bits under the
// mark 10: 0x20AC is below 0x10000 and becomes E2 82 AC.
size_t EncodeUtf8(char32_t c, char (&bytes)[kUtf8MaxBytes]) {
    auto put = [&](size_t i, char32_t value) { bytes[i] = static_cast<char>(value); };
    if (c < 0x80) {
        put(0, c);
        return 1;
    }
    if (c < 0x800) {
        put(0, 0xC0 | (c >> 6));
        put(1, 0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        put(0, 0xE0 | (c >> 12));
        put(1, 0x80 | ((c >> 6) & 0x3F));
        put(2, 0x80 | (c & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (c >> 18));
    put(1, 0x80 | ((c >> 12) & 0x3F));
    put(2, 0x80 | ((c >> 6) & 0x3F));
    put(3, 0x80 | (c & 0x3F));
    return 4;
}

bool DecodeUtf8(const char* text, size_t size, size_t& at, char32_t& codePoint) {
    // Plain char may be signed; without the cast a byte such as 0xE2 could turn negative and pass
    // for ASCII.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    if (at >= size) return false;
    uint8_t lead = byte(at);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + extra >= size) return false;
    // Keeps the lead's payload bits: with extra 2 the mask is 0x0F, so 0xE2 gives 2.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // C0 80 gives 0 with extra 1, below 0x80.
    if (c < kSmallest[extra]) return false; // overlong
    // Both outputs change only from here on, after the last check.
    codePoint = c;
    at += extra + 1;
    return true;
}
