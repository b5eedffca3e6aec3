// Text between the plug-in's 8-bit code pages and the terminal's UTF-8.
// Names towards and from the plug-in are ANSI (code page 1252); archive
// comments are OEM (code page 437), as DOS and Windows archivers wrote them.
#pragma once

#include <string>

namespace acehost {

// Code page 1252 to UTF-8. The five bytes 1252 leaves undefined become U+FFFD.
std::string AnsiToUtf8(const std::string& ansi);
// Code page 437 to UTF-8. Control bytes stay as they are (they are line
// ends and tabs in a comment, not the glyphs DOS drew for them).
std::string OemToUtf8(const std::string& oem);
// UTF-8 to code page 1252; false when the text is not valid UTF-8 or holds
// a character that 1252 lacks.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);

// A name from the plug-in as the terminal shows it: UTF-8, with '/' for
// '\' outside Windows.
std::string DisplayName(const std::string& ansi);

// Control characters (escape sequences included) replaced by '?', so that
// names and comments cannot drive the terminal; keepLines keeps '\n' and '\t'.
std::string Printable(const std::string& utf8, bool keepLines = false);
// An archive comment (OEM) as the terminal shows it: UTF-8, line ends as
// '\n', no trailing empty lines, other control characters as '?'.
std::string CommentText(const std::string& oem);

} // namespace acehost
