#include "folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "system_message.h"

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OpenedFolder = std::unique_ptr<void, HandleCloser>;

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// What setting the rights takes; making a folder afresh also takes DELETE (which an open working folder,
// the installer's own, would refuse).
constexpr DWORD kSettingAccess =
    READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

std::wstring Because(DWORD error) { return L" (" + SystemMessage(error) + L")"; }

std::wstring Resized(std::wstring text, DWORD size) {
  if (size == 0 || size >= text.size()) return {};
  text.resize(size);
  return text;
}

// The folder as the file system names it once opened, without "\\?\".
std::wstring FinalPath(HANDLE folder) {
  std::wstring path(32768, L'\0');
  path = Resized(path, GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()), 0));
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The path in full with long names, as FinalPath names it when no link lies on the way.
std::wstring FullLongPath(const std::wstring& path) {
  std::wstring full(32768, L'\0');
  full = Resized(full, GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  if (full.empty()) return path;
  std::wstring long_name(32768, L'\0');
  long_name = Resized(long_name,
                      GetLongPathNameW(full.c_str(), long_name.data(), static_cast<DWORD>(long_name.size())));
  return long_name.empty() ? full : long_name;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// `path` opened as itself: a junction or a symbolic link is opened as the link, and refused. Not shared
// for delete, so nobody renames it, or puts something else in its place, while the handle is open.
OpenedFolder OpenItself(const std::wstring& path, DWORD access, FolderProblem& problem) {
  HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    problem = path + L" não pôde ser aberta" + Because(GetLastError());
    return nullptr;
  }
  OpenedFolder folder(handle);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    problem = path + L" não pôde ser lida" + Because(GetLastError());
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    problem = path +
              L" é um link (junção ou link simbólico) para outro lugar, não uma pasta: recusado. "
              L"Remova o link e instale de novo.";
  } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    problem = path + L" não é uma pasta: recusado";
  } else if (const std::wstring final_path = FinalPath(handle);
             !final_path.empty() && !SamePath(final_path, FullLongPath(path))) {
    // A link higher up the path, or one the file system does not mark as such, shows in the name of the
    // folder opened.
    problem = path + L" leva a " + final_path +
              L" por um link no caminho: recusado. Remova o link e instale "
              L"de novo.";
  }
  if (!problem.empty()) folder.reset();
  return folder;
}

OpenedFolder MakeAndOpen(const std::wstring& path, DWORD access, FolderProblem& problem) {
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    problem = path + L" não pôde ser criada" + Because(GetLastError());
    return nullptr;
  }
  return OpenItself(path, access, problem);
}

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

bool OwnedByAdministrators(HANDLE folder) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory kept(descriptor);
  std::vector<BYTE> administrators = WellKnownSid(WinBuiltinAdministratorsSid);
  return owner != nullptr && !administrators.empty() && EqualSid(owner, administrators.data());
}

// Marks the file or link `path` for deletion through a handle on it (never on what a link points to).
bool DeleteItself(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool deleted =
      SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
  CloseHandle(handle);
  return deleted;
}

// Empties the open folder `path` of its files and links, listed through its handle (a folder of its own
// inside it stays, and the emptying fails).
bool Empty(HANDLE folder, const std::wstring& path) {
  std::vector<BYTE> buffer(64 * 1024);
  bool emptied = true;
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size())))
      return emptied && GetLastError() == ERROR_NO_MORE_FILES;
    for (DWORD offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      const bool real_folder = (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                               (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (name != L"." && name != L"..")
        emptied = !real_folder && DeleteItself(path + L"\\" + name) && emptied;
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

bool RenameAside(HANDLE folder, const std::wstring& path) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t stamp[32] = {};
  swprintf(stamp, 32, L"-anterior-%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond);
  const std::wstring aside = path + stamp;
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + aside.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(aside.size() * sizeof(wchar_t));
  std::copy(aside.begin(), aside.end(), rename->FileName);
  return SetFileInformationByHandle(folder, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) !=
         FALSE;
}

// A folder that anybody but the Administrators owns goes (its owner could change its rights, and what it
// holds is theirs), and a new one is made in its place.
OpenedFolder Remade(OpenedFolder folder, const std::wstring& path, FolderProblem& problem) {
  if (OwnedByAdministrators(folder.get())) return folder;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool removed =
      Empty(folder.get(), path) &&
      SetFileInformationByHandle(folder.get(), FileDispositionInfo, &disposition, sizeof(disposition));
  if (!removed && !RenameAside(folder.get(), path)) {
    problem = path + L", de outro dono, não pôde ser removida nem renomeada" + Because(GetLastError());
    return nullptr;
  }
  folder.reset();
  return MakeAndOpen(path, kSettingAccess, problem);
}

// The descriptor's owner and DACL as SDDL, with the DACL's automatic-inheritance mark left out (Windows
// adds it as it stores a DACL), so that what was asked and what was read compare as text.
std::wstring OwnerAndRights(PSECURITY_DESCRIPTOR descriptor) {
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    return {};
  }
  std::wstring sddl = text;
  LocalFree(text);
  for (const std::wstring mark : {L"D:PAI", L"D:AI"}) {
    const auto at = sddl.find(mark);
    if (at != std::wstring::npos) sddl.replace(at, mark.size(), mark == L"D:PAI" ? L"D:P" : L"D:");
  }
  return sddl;
}

FolderProblem ReadBack(HANDLE folder, const std::wstring& path, PSECURITY_DESCRIPTOR asked) {
  PSECURITY_DESCRIPTOR read = nullptr;
  const DWORD result =
      GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, nullptr, nullptr, &read);
  if (result != ERROR_SUCCESS)
    return L"as permissões de " + path + L" não puderam ser lidas" + Because(result);
  const LocalMemory kept(read);
  const std::wstring wanted = OwnerAndRights(asked);
  const std::wstring found = OwnerAndRights(read);
  if (wanted.empty() || (found != wanted && FolderRightsKept())) {
    return L"as permissões de " + path + L" lidas de volta (" + found + L") não são as pedidas (" + wanted +
           L")";
  }
  return {};
}

// Sets the owner and DACL of the descriptor on the open folder. The kernel's own call, not
// SetSecurityInfo: that one would carry the inheritable entries down to everything the folder already
// holds, by name.
FolderProblem Apply(HANDLE folder, const std::wstring& path, PSECURITY_DESCRIPTOR descriptor,
                    SECURITY_INFORMATION what) {
  if (!SetKernelObjectSecurity(folder, what, descriptor))
    return L"as permissões de " + path + L" não puderam ser definidas" + Because(GetLastError());
  return ReadBack(folder, path, descriptor);
}

}  // namespace

bool FolderRightsKept() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

FolderProblem SetProtectedFolder(const std::wstring& folder, const std::wstring& sddl, ForeignOwner foreign) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return L"permissões inválidas para " + folder + Because(GetLastError());
  }
  const LocalMemory kept(descriptor);
  FolderProblem problem;
  const DWORD access = kSettingAccess | (foreign == ForeignOwner::kRemake ? DELETE : 0);
  OpenedFolder opened = MakeAndOpen(folder, access, problem);
  if (opened && foreign == ForeignOwner::kRemake) opened = Remade(std::move(opened), folder, problem);
  if (!opened) return problem;
  return Apply(opened.get(), folder, descriptor,
               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION);
}

FolderProblem GrantFolderOnly(const std::wstring& folder, PSID sid, DWORD access) {
  FolderProblem problem;
  const OpenedFolder opened = OpenItself(folder, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES, problem);
  if (!opened) return problem;
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR read = nullptr;
  DWORD result =
      GetSecurityInfo(opened.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, &current, nullptr, &read);
  if (result != ERROR_SUCCESS)
    return L"as permissões de " + folder + L" não puderam ser lidas" + Because(result);
  const LocalMemory kept_read(read);
  EXPLICIT_ACCESSW grant{};
  grant.grfAccessPermissions = access;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = NO_INHERITANCE;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  grant.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  PACL updated = nullptr;
  result = SetEntriesInAclW(1, &grant, current, &updated);
  if (result != ERROR_SUCCESS)
    return L"as permissões de " + folder + L" não puderam ser compostas" + Because(result);
  const LocalMemory kept_updated(updated);
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, updated, FALSE);
  // The owner stays as it is: read back, it is compared with itself.
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  GetSecurityDescriptorOwner(read, &owner, &defaulted);
  SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(read, &control, &revision);
  SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED);
  return Apply(opened.get(), folder, &descriptor, DACL_SECURITY_INFORMATION);
}

FolderProblem CheckPlainFolder(const std::wstring& folder) {
  FolderProblem problem;
  OpenItself(folder, FILE_READ_ATTRIBUTES, problem);
  return problem;
}

FolderProblem ReadFolderSecurity(const std::wstring& folder, std::wstring& sddl) {
  FolderProblem problem;
  const OpenedFolder opened = OpenItself(folder, READ_CONTROL | FILE_READ_ATTRIBUTES, problem);
  if (!opened) return problem;
  PSECURITY_DESCRIPTOR read = nullptr;
  const DWORD result =
      GetSecurityInfo(opened.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, nullptr, nullptr, &read);
  if (result != ERROR_SUCCESS)
    return L"as permissões de " + folder + L" não puderam ser lidas" + Because(result);
  const LocalMemory kept(read);
  sddl = OwnerAndRights(read);
  return {};
}
