// The station's data folder, as the service is told it: on its command line, /DADOS="C:\Vigilato", which
// the service's registration holds and only administrators change. The service's program and the
// Firebird client lie apart, in a folder only administrators write; the data folder is the one the
// station's users and the desktop program keep (Vigilato.ini, LOG, the status for the desktop program),
// so what the service finds there is data it reads or writes, never code, and never a link it follows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vigilato::service {

inline constexpr const wchar_t* kDataFolderSwitch = L"/DADOS=";

// The folder the arguments name (the switch's case does not matter), with no trailing separator; none
// when no argument names one.
std::optional<std::wstring> DataFolderArgument(int argc, const wchar_t* const* argv);

// The data folder and its LOG and STATUS folders (made when missing), each opened as itself, never through
// a junction or a symbolic link, and kept open for the life of the process without sharing for delete:
// while the service runs, no user renames or replaces them with a link, so the paths the service writes
// through name the folders checked here.
class DataFolders {
 public:
  DataFolders() = default;
  ~DataFolders();
  DataFolders(const DataFolders&) = delete;
  DataFolders& operator=(const DataFolders&) = delete;

  // Empty when the folders are in place and kept; else why not, in the program's language.
  std::wstring Open(const std::wstring& folder);

 private:
  std::vector<HANDLE> kept_;
};

}  // namespace vigilato::service
