// The rights of the folders the installer prepares for the station's service, set on each folder itself:
// it is opened without following a link (a junction or a symbolic link where the folder should be is
// refused and told), its owner and rights are set on that handle and read back to check them. Never by
// name, and never carried down to what the folder already holds (users made that: a hard link among it
// would carry the change to another file); what is made in the folder from then on inherits them.
#pragma once

#include <windows.h>

#include <string>

// Why a folder's rights were not set, in the installer's language; empty when they were, as asked.
using FolderProblem = std::wstring;

// What becomes of a folder that exists owned by anyone but the Administrators group.
enum class ForeignOwner {
  kTakeOver,  // it keeps what it holds (the station's logs) and becomes the Administrators'
  kRemake,    // it is made afresh: emptied and removed, or renamed aside when that cannot be done
};

// Gives `folder` (made when missing) exactly the owner and rights `sddl` names ("O:BAD:P(...)"), none
// inherited from above it, and checks them by reading them back.
FolderProblem SetProtectedFolder(const std::wstring& folder, const std::wstring& sddl, ForeignOwner foreign);

// Adds to the rights of `folder` (which must exist) an entry granting `sid` `access` on the folder alone,
// inherited by nothing, and checks it by reading it back.
FolderProblem GrantFolderOnly(const std::wstring& folder, PSID sid, DWORD access);

// Whether the file system keeps the rights set on a folder, so that reading them back checks them: false
// under Wine, which keeps none (it reads back rights made up from the Unix mode), and where it does not the
// check is left out and the report says so.
bool FolderRightsKept();

// Empty when `folder` exists and is a folder of its own, no link on its path; else why not.
FolderProblem CheckPlainFolder(const std::wstring& folder);

// The folder's owner and rights as SDDL, read through a handle that does not follow links.
FolderProblem ReadFolderSecurity(const std::wstring& folder, std::wstring& sddl);
