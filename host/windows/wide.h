// acehost keeps paths as UTF-8 on Windows too; the system takes them wide.
#pragma once

#include <string>

namespace acehost {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide);

} // namespace acehost
