#include "folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

namespace {

DWORD MakeFolder(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), nullptr)) return ERROR_SUCCESS;
  const DWORD error = GetLastError();
  return error == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : error;
}

}  // namespace

DWORD GrantFolderAccess(const std::wstring& folder, PSID sid, DWORD access) {
  if (const DWORD made = MakeFolder(folder); made != ERROR_SUCCESS) return made;
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, &current, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) return result;
  EXPLICIT_ACCESSW grant{};
  grant.grfAccessPermissions = access;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  grant.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  PACL updated = nullptr;
  result = SetEntriesInAclW(1, &grant, current, &updated);
  if (result == ERROR_SUCCESS) {
    // Windows passes the inherited entry on to what the folder already holds (the logs written so far).
    result = SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION, nullptr, nullptr, updated, nullptr);
  }
  LocalFree(updated);
  LocalFree(descriptor);
  return result;
}

DWORD SetOwnFolderRights(const std::wstring& folder, const wchar_t* sddl) {
  if (const DWORD made = MakeFolder(folder); made != ERROR_SUCCESS) return made;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
    return GetLastError();
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  DWORD result =
      GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ? ERROR_SUCCESS : GetLastError();
  if (result == ERROR_SUCCESS) {
    result = SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, dacl, nullptr);
  }
  LocalFree(descriptor);
  return result;
}
