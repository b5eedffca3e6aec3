// OemToCharA: code page 437 to 1252; a character that 1252 lacks becomes '_'.
#include <cstdint>

#include "platform/platform.h"

namespace {

constexpr uint8_t _ = '_';
// The 1252 byte of each of 437's characters 0x80..0xFF.
constexpr uint8_t kOemHigh[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5, // 80
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, _,    0x83, // 90
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, _,    0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, // A0
    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    // B0 box drawing
    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    // C0
    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    _,    // D0
    _,    0xDF, _,    _,    _,    _,    0xB5, _,    _,    _,    _,    _,    _,    _,    _,    _,    // E0 Greek, math
    _,    0xB1, _,    _,    _,    _,    0xF7, _,    0xB0, _,    0xB7, _,    _,    0xB2, _,    0xA0, // F0
};

} // namespace

BOOL OemToCharA(const char* source, char* destination) {
    for (;; ++source, ++destination) {
        const uint8_t c = static_cast<uint8_t>(*source);
        *destination = static_cast<char>(c < 0x80 ? c : kOemHigh[c - 0x80]);
        if (c == 0) return TRUE;
    }
}
