// Which stored names a command-line pattern selects.
#pragma once

#include <string>

namespace acehost {

// Pattern and name are UTF-8. '*' matches any run of characters
// (separators included), '?' any one character. '\' and '/' are the same
// separator and letters match without regard to ASCII case, as names on
// the systems that write these archives do. A pattern selects a name it matches whole, everything below a
// directory it matches, and, when it has no separator itself, every name
// with a part it matches ("*.txt" finds a\b.txt, "docs" finds a\docs\c).
bool PatternSelects(const std::string& pattern, const std::string& name);

} // namespace acehost
