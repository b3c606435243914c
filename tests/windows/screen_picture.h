// The screen's pixels under a rectangle, written as a PNG file through Windows' imaging component: the
// screenshots of the views and of the installer's pages.
#pragma once

#include <windows.h>

#include <string>

namespace vigilato::win32_shell::test {

// True when the file was written. Needs COM initialised on the calling thread.
bool SaveScreenAreaPng(RECT area, const std::wstring& file);

}  // namespace vigilato::win32_shell::test
