// The program keeps its texts in UTF-8; the Windows API takes them as UTF-16.
#pragma once

#include <string>

namespace vigilato::win32_shell {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

}  // namespace vigilato::win32_shell
