// Windows' device names in output names.
#include "extract/device_names.h"

#include <cstddef>
#include <cstdint>

#include "extract/name_parts.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Is(const char* base, size_t length, const char* device) {
    for (size_t i = 0; i < length; ++i)
        if (device[i] == '\0' || Lower(base[i]) != device[i]) return false;
    return device[length] == '\0';
}

// A port's number: 1 to 9, or the superscripts 1, 2 and 3 of code page
// 1252, which Windows takes as well.
bool IsPortDigit(char c) {
    const auto u = static_cast<uint8_t>(c);
    return (c >= '1' && c <= '9') || u == 0xB9 || u == 0xB2 || u == 0xB3;
}

// One part of a name: Windows looks at what comes before its first '.'
// (or ':'), without the spaces at its end, so "con", "CON.txt", "con .txt"
// and "nul." all name a device.
bool PartNamesDevice(const char* part, size_t length) {
    size_t base = 0;
    while (base < length && part[base] != '.' && part[base] != ':') ++base;
    while (base > 0 && part[base - 1] == ' ') --base;
    if (base == 3) return Is(part, 3, "con") || Is(part, 3, "prn") || Is(part, 3, "aux") || Is(part, 3, "nul");
    if (base == 4 && IsPortDigit(part[3])) return Is(part, 3, "com") || Is(part, 3, "lpt");
    return false;
}

} // namespace

bool NamesDevice(const char* name) {
    size_t part = 0;
    for (size_t i = 0;; ++i) {
        if (name[i] != '\0' && !IsSeparator(name[i])) continue;
        if (PartNamesDevice(name + part, i - part)) return true;
        if (name[i] == '\0') return false;
        part = i + 1;
    }
}
