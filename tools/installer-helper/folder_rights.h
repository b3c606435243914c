// The rights of the station's service account on the installation's folders: what it reads (the
// programs, Vigilato.ini), where it writes its logs (LOG, shared with the desktop program) and its status
// for the desktop program (a folder users read and only the service and administrators write).
#pragma once

#include <windows.h>

#include <string>

// Adds to `folder` (made when missing) an entry granting `sid` `access`, inherited by what the folder
// holds and what is made in it later; the rights it had stay. ERROR_SUCCESS, or why not.
DWORD GrantFolderAccess(const std::wstring& folder, PSID sid, DWORD access);

// Gives `folder` (made when missing) exactly the rights `sddl` names, none inherited from above it.
DWORD SetOwnFolderRights(const std::wstring& folder, const wchar_t* sddl);
