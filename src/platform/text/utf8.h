// UTF-8, the text form of POSIX file names and terminals: one encoder and
// one strict decoder, for the platform layer's names and acehost's text.
#pragma once

#include <cstddef>

inline constexpr size_t kUtf8MaxBytes = 4;

// Writes the UTF-8 form of a Unicode scalar value into bytes and returns
// its length (1 to 4).
size_t EncodeUtf8(char32_t codePoint, char (&bytes)[kUtf8MaxBytes]);

// Reads the character at text[at] (of size bytes), advancing at past it;
// false at a malformed or overlong sequence or one cut by the end, with at
// unchanged.
bool DecodeUtf8(const char* text, size_t size, size_t& at, char32_t& codePoint);
