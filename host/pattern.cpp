#include "pattern.h"

#include <cstddef>

namespace acehost {
namespace {

char Fold(char c) {
    if (c == '/') return '\\';
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// The byte after the UTF-8 character at text[at], within length.
size_t NextCharacter(const std::string& text, size_t at, size_t length) {
    do ++at;
    while (at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    return at;
}

// Wildcard match of pattern against text[0, length), both UTF-8; '?' is one
// character. The usual backtracking over the last '*': linear in practice,
// never recursive.
bool Matches(const std::string& pattern, const std::string& text, size_t length) {
    size_t p = 0, t = 0;
    size_t starP = std::string::npos, starT = 0;
    while (t < length) {
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = NextCharacter(text, t, length);
        } else if (p < pattern.size() && pattern[p] != '*' && Fold(pattern[p]) == Fold(text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            t = starT = NextCharacter(text, starT, length);
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool PatternSelects(const std::string& pattern, const std::string& name) {
    if (Matches(pattern, name, name.size())) return true;
    // A directory the pattern names selects what lies below it.
    for (size_t i = 0; i < name.size(); ++i)
        if (IsSeparator(name[i]) && Matches(pattern, name, i)) return true;
    bool patternHasSeparator = false;
    for (char c : pattern) patternHasSeparator |= IsSeparator(c);
    if (patternHasSeparator) return false;
    // Without a separator the pattern may name any part: the last one (the
    // entry itself), or a directory on the way, which selects what is below it.
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) continue;
        if (Matches(pattern, name.substr(start, i - start), i - start)) return true;
        start = i + 1;
    }
    return false;
}

} // namespace acehost
