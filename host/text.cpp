#include "text.h"

#include <cstdint>
#include <cstdio>

namespace acehost {
namespace {

// Code page 1252, bytes 0x80 to 0x9F; 0 marks the five undefined ones.
// Every other byte is the Unicode character of the same value.
constexpr uint16_t kAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code page 437, bytes 0x80 to 0xFF.
constexpr uint16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of a UTF-8 string, or false at a malformed sequence.
bool NextUtf8(const std::string& text, size_t& at, uint32_t& c) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + extra >= text.size()) return false;
    c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return false;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra]) return false; // overlong
    at += extra + 1;
    return true;
}

} // namespace

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        auto b = static_cast<uint8_t>(ch);
        uint32_t c = b;
        if (b >= 0x80 && b < 0xA0) c = kAnsiHigh[b - 0x80] ? kAnsiHigh[b - 0x80] : 0xFFFD;
        AppendUtf8(out, c);
    }
    return out;
}

std::string OemToUtf8(const std::string& oem) {
    std::string out;
    out.reserve(oem.size());
    for (char ch : oem) {
        auto b = static_cast<uint8_t>(ch);
        AppendUtf8(out, b < 0x80 ? b : kOemHigh[b - 0x80]);
    }
    return out;
}

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi) {
    ansi.clear();
    for (size_t at = 0; at < utf8.size();) {
        uint32_t c = 0;
        if (!NextUtf8(utf8, at, c)) return false;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            ansi += static_cast<char>(c);
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i)
            if (kAnsiHigh[i] == c && c != 0) found = i;
        if (found < 0) return false;
        ansi += static_cast<char>(0x80 + found);
    }
    return true;
}

bool ArgumentToAnsi(const std::string& argument, std::string& ansi) {
#if defined(_WIN32)
    ansi = argument;
    return true;
#else
    return Utf8ToAnsi(argument, ansi);
#endif
}

std::string DisplayName(const std::string& ansi) {
    std::string name = AnsiToUtf8(ansi);
#if !defined(_WIN32)
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    return Printable(name);
}

std::string Printable(const std::string& utf8, bool keepLines) {
    std::string out = utf8;
    for (char& c : out) {
        auto b = static_cast<uint8_t>(c);
        if (keepLines && (c == '\n' || c == '\t')) continue;
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    return out;
}

std::string CommentText(const std::string& oem) {
    std::string lines;
    for (size_t i = 0; i < oem.size(); ++i) {
        if (oem[i] != '\r') lines += oem[i];
        else if (i + 1 >= oem.size() || oem[i + 1] != '\n') lines += '\n';
    }
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return Printable(OemToUtf8(lines), true);
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        auto b = static_cast<uint8_t>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

} // namespace acehost
