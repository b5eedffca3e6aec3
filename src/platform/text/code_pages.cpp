// Code page tables: 437 and 1252 as their published definitions give them,
// and the best-fit mapping Windows uses from one to the other.
#include "platform/text/code_pages.h"

#include <array>

namespace {

// Both code pages are ASCII in their lower half; these are the upper halves.
constexpr char16_t kOem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// 1252 differs from Latin-1 only in 0x80 to 0x9F; 0 marks the five undefined bytes.
constexpr char16_t kAnsi1252Windows[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98
};

// Windows does not drop a character that 1252 lacks: its best-fit mapping
// puts a look-alike in its place (box drawing becomes + - and a broken bar,
// Greek letters their Latin twins). These are the characters of 437 that
// 1252 lacks, with the ANSI byte Windows gives each.
struct BestFit {
    char16_t codePoint;
    uint8_t ansi;
};
constexpr BestFit kBestFit1252[] = {
    {0x20A7, 'P'},  {0x2310, 0xAC}, {0x2591, 0xA6}, {0x2592, 0xA6}, {0x2593, 0xA6}, {0x2502, 0xA6},
    {0x2524, 0xA6}, {0x2561, 0xA6}, {0x2562, 0xA6}, {0x2556, '+'},  {0x2555, '+'},  {0x2563, 0xA6},
    {0x2551, 0xA6}, {0x2557, '+'},  {0x255D, '+'},  {0x255C, '+'},  {0x255B, '+'},  {0x2510, '+'},
    {0x2514, '+'},  {0x2534, '-'},  {0x252C, '-'},  {0x251C, '+'},  {0x2500, '-'},  {0x253C, '+'},
    {0x255E, 0xA6}, {0x255F, 0xA6}, {0x255A, '+'},  {0x2554, '+'},  {0x2569, '-'},  {0x2566, '-'},
    {0x2560, 0xA6}, {0x2550, '-'},  {0x256C, '+'},  {0x2567, '-'},  {0x2568, '-'},  {0x2564, '-'},
    {0x2565, '-'},  {0x2559, '+'},  {0x2558, '+'},  {0x2552, '+'},  {0x2553, '+'},  {0x256B, '+'},
    {0x256A, '+'},  {0x2518, '+'},  {0x250C, '+'},  {0x2588, 0xA6}, {0x2584, '_'},  {0x258C, 0xA6},
    {0x2590, 0xA6}, {0x2580, 0xAF}, {0x03B1, 'a'},  {0x0393, 'G'},  {0x03C0, 'p'},  {0x03A3, 'S'},
    {0x03C3, 's'},  {0x03C4, 't'},  {0x03A6, 'F'},  {0x0398, 'T'},  {0x03A9, 'O'},  {0x03B4, 'd'},
    {0x221E, '8'},  {0x03C6, 'f'},  {0x03B5, 'e'},  {0x2229, 'n'},  {0x2261, '='},  {0x2265, '='},
    {0x2264, '='},  {0x2320, '('},  {0x2321, ')'},  {0x2248, 0x98}, {0x2219, 0xB7}, {0x221A, 'v'},
    {0x207F, 'n'},  {0x25A0, 0xA6},
};

constexpr int ExactAnsi(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i) {
        char32_t mapped = kAnsi1252Windows[i] != 0 ? kAnsi1252Windows[i] : char32_t(0x80 + i);
        if (mapped == codePoint) return 0x80 + i;
    }
    return -1;
}

constexpr int BestFitAnsi(char32_t codePoint) {
    for (const BestFit& fit : kBestFit1252) {
        if (fit.codePoint == codePoint) return fit.ansi;
    }
    return -1;
}

// OEM byte to ANSI byte, derived once from the tables above; -1 where a
// character would have no ANSI form (the assertion below proves none does).
constexpr std::array<int, 256> MakeOemToAnsi() {
    std::array<int, 256> table{};
    for (int oem = 0; oem < 256; ++oem) {
        if (oem < 0x80) {
            table[oem] = oem;
            continue;
        }
        char32_t codePoint = kOem437High[oem - 0x80];
        int ansi = ExactAnsi(codePoint);
        table[oem] = ansi >= 0 ? ansi : BestFitAnsi(codePoint);
    }
    return table;
}

constexpr std::array<int, 256> kOemToAnsi = MakeOemToAnsi();

constexpr bool EveryOemByteMaps() {
    for (int ansi : kOemToAnsi) {
        if (ansi < 0) return false;
    }
    return true;
}
static_assert(EveryOemByteMaps(), "each character of 437 has an exact or best-fit form in 1252");

} // namespace

char32_t OemToUnicode(uint8_t oem) { return oem < 0x80 ? char32_t{oem} : char32_t{kOem437High[oem - 0x80]}; }

char32_t AnsiToUnicode(uint8_t ansi) {
    if (ansi < 0x80 || ansi >= 0xA0) return ansi;
    char16_t mapped = kAnsi1252Windows[ansi - 0x80];
    return mapped != 0 ? mapped : char32_t{ansi};
}

int UnicodeToAnsi(char32_t codePoint) { return ExactAnsi(codePoint); }

uint8_t OemByteToAnsi(uint8_t oem) { return static_cast<uint8_t>(kOemToAnsi[oem]); }
