#include "service/data_folder.h"

#include <filesystem>

namespace vigilato::service {
namespace {

bool StartsWithSwitch(const std::wstring& argument) {
  const std::wstring prefix = kDataFolderSwitch;
  return argument.size() >= prefix.size() &&
         CompareStringOrdinal(argument.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

std::wstring ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = size != 0 && text != nullptr ? std::wstring(text, size) : std::wstring();
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  return L"erro " + std::to_wstring(error) + (message.empty() ? L"" : L": " + message);
}

// The folder as the file system names it, for comparison with what was asked for.
std::wstring FinalPath(HANDLE folder) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()), 0);
  if (size >= path.size()) {
    path.resize(size);
    size = GetFinalPathNameByHandleW(folder, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (size == 0 || size >= path.size()) return {};
  path.resize(size);
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring LongPath(const std::wstring& path) {
  std::wstring long_name(MAX_PATH, L'\0');
  DWORD size = GetLongPathNameW(path.c_str(), long_name.data(), static_cast<DWORD>(long_name.size()));
  if (size >= long_name.size()) {
    long_name.resize(size);
    size = GetLongPathNameW(path.c_str(), long_name.data(), static_cast<DWORD>(long_name.size()));
  }
  if (size == 0 || size >= long_name.size()) return path;
  long_name.resize(size);
  return long_name;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::wstring> DataFolderArgument(int argc, const wchar_t* const* argv) {
  for (int index = 1; index < argc; ++index) {
    const std::wstring argument = argv[index];
    if (!StartsWithSwitch(argument)) continue;
    std::wstring folder = argument.substr(std::wstring(kDataFolderSwitch).size());
    // "C:\" keeps its separator; "C:\Vigilato\" loses it.
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
  }
  return std::nullopt;
}

DataFolders::~DataFolders() {
  for (HANDLE handle : kept_) CloseHandle(handle);
}

std::wstring DataFolders::Open(const std::wstring& folder) {
  if (folder.empty() || !std::filesystem::path(folder).is_absolute()) {
    return L"a pasta de dados do serviço (" + std::wstring(kDataFolderSwitch) +
           L"\"C:\\Vigilato\" na "
           L"linha de comando do serviço) não foi dada ou não é um caminho completo: \"" +
           folder + L"\"";
  }
  const std::wstring asked = LongPath(folder);
  for (const std::wstring& path : {asked, asked + L"\\LOG", asked + L"\\STATUS"}) {
    if (path != asked) CreateDirectoryW(path.c_str(), nullptr);  // the data folder itself is never made
    // Opened as itself: a link is opened as the link, and then refused.
    // Read access takes part in sharing, so the missing share for delete holds: nobody renames or removes
    // the folder (nor a folder above it) while the handle is open.
    HANDLE handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return path + L" não pôde ser aberta (" + ErrorText(GetLastError()) + L")";
    kept_.push_back(handle);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
      return path + L" não pôde ser lida (" + ErrorText(GetLastError()) + L")";
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return path +
             L" é um link (junção ou link simbólico) para outro lugar: o serviço não grava através "
             L"dele. Remova o link; o instalador refaz a pasta.";
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return path + L" não é uma pasta";
    // A link higher up the path (a folder above replaced by a junction) shows in the name the file system
    // gives the folder opened.
    const std::wstring final_path = FinalPath(handle);
    if (!final_path.empty() && !SamePath(final_path, path)) {
      return path + L" leva a " + final_path + L" por um link no caminho: o serviço não grava através dele";
    }
  }
  return {};
}

}  // namespace vigilato::service
