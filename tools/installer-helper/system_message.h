// Windows' text for an error code, for the installer's details ("erro 5: Acesso negado.").
#pragma once

#include <windows.h>

#include <string>

std::wstring SystemMessage(DWORD error);
