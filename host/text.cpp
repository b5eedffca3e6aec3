#include "text.h"

#include <cstdint>
#include <cstdio>

#include "platform/text/code_pages.h"
#include "platform/text/utf8.h"

namespace acehost {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
    char bytes[kUtf8MaxBytes];
    out.append(bytes, EncodeUtf8(c, bytes));
}

} // namespace

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        // ASCII is itself in both, and most names hold nothing else.
        if (static_cast<uint8_t>(ch) < 0x80) {
            out += ch;
            continue;
        }
        char32_t c = AnsiToUnicode(static_cast<uint8_t>(ch));
        // The undefined bytes are C1 controls in Unicode, which a terminal may obey.
        AppendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t{0xFFFD} : c);
    }
    return out;
}

std::string OemToUtf8(const std::string& oem) {
    std::string out;
    out.reserve(oem.size());
    for (char ch : oem) AppendUtf8(out, OemToUnicode(static_cast<uint8_t>(ch)));
    return out;
}

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi) {
    ansi.clear();
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        if (!DecodeUtf8(utf8.data(), utf8.size(), at, c)) return false;
        // A C1 control is refused rather than taken as one of the five undefined
        // bytes: nobody types one, and a name holding one could not be shown.
        int byte = c >= 0x80 && c < 0xA0 ? -1 : UnicodeToAnsi(c);
        if (byte < 0) return false;
        ansi += static_cast<char>(byte);
    }
    return true;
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

} // namespace acehost
