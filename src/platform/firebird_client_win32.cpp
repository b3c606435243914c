#include <windows.h>

#include <optional>
#include <string>

#include "platform/app_paths.h"
#include "platform/firebird_client.h"

namespace vigilato {
namespace {

constexpr const wchar_t* kClientFileName = L"fbclient.dll";
constexpr const wchar_t* kInstancesKey = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
constexpr const wchar_t* kDefaultInstanceValue = L"DefaultInstance";
constexpr const char* kEntryPoint = "fb_get_master_interface";
constexpr const char* kBitness = sizeof(void*) == 8 ? "64 bits" : "32 bits";

using MasterEntry = Firebird::IMaster*(ISC_EXPORT*)();

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The root folder of the registered Firebird installation (the registry view of the program's bitness,
// so a 32-bit program finds a 32-bit installation); empty when none is registered.
std::filesystem::path RegisteredInstallation() {
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kInstancesKey, kDefaultInstanceValue, RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return {};
  }
  std::wstring folder(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kInstancesKey, kDefaultInstanceValue, RRF_RT_REG_SZ, nullptr,
                   folder.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  return folder;
}

std::string LoadFailure(DWORD error) {
  switch (error) {
    case ERROR_MOD_NOT_FOUND:
      return "não carrega: falta uma DLL de que ele depende";
    case ERROR_BAD_EXE_FORMAT:
      return std::string("não carrega: não é de ") + kBitness;
    default:
      return "não carrega (erro " + std::to_string(error) + ")";
  }
}

constexpr const wchar_t* kRootVariable = L"FIREBIRD";

// The value of an environment variable, or nothing when it is not set.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Sets the client's root (FIREBIRD) to `folder` for a client about to be loaded; a client that then
// fails to load leaves the variable as it found it (keep() is not called), for the next place's client.
class ClientRootSetting {
 public:
  explicit ClientRootSetting(const std::filesystem::path& folder)
      : previous_(EnvironmentValue(kRootVariable)) {
    SetEnvironmentVariableW(kRootVariable, folder.c_str());
  }
  ClientRootSetting(const ClientRootSetting&) = delete;
  ClientRootSetting& operator=(const ClientRootSetting&) = delete;
  ~ClientRootSetting() {
    if (!kept_) SetEnvironmentVariableW(kRootVariable, previous_ ? previous_->c_str() : nullptr);
  }
  void keep() { kept_ = true; }

 private:
  std::optional<std::wstring> previous_;
  bool kept_ = false;
};

// The master interface from one place, or nothing with what was found there in `finding`.
Firebird::IMaster* TryPlace(const FirebirdClientPlace& place, std::string& finding) {
  const bool bare_name = !place.file.has_parent_path();
  if (!bare_name && GetFileAttributesW(place.file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    finding = "não existe";
    return nullptr;
  }
  std::optional<ClientRootSetting> root;
  if (place.own_root) root.emplace(place.file.parent_path());
  // A client's own DLLs (ICU, the C runtime) lie beside it: they are looked for in its folder.
  HMODULE library =
      LoadLibraryExW(place.file.c_str(), nullptr, bare_name ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    const DWORD error = GetLastError();
    finding = bare_name && error == ERROR_MOD_NOT_FOUND ? "não encontrado" : LoadFailure(error);
    return nullptr;
  }
  const auto entry =
      reinterpret_cast<MasterEntry>(reinterpret_cast<void*>(GetProcAddress(library, kEntryPoint)));
  if (entry == nullptr) {
    FreeLibrary(library);
    finding = std::string("cliente anterior ao Firebird 3 (sem ") + kEntryPoint + ")";
    return nullptr;
  }
  Firebird::IMaster* const master = entry();
  if (master == nullptr) {
    finding = std::string(kEntryPoint) + " não deu a interface";
  } else if (root) {
    root->keep();
  }
  return master;  // the library stays loaded for the life of the process
}

}  // namespace

std::vector<FirebirdClientPlace> FirebirdClientPlaces() {
  std::vector<FirebirdClientPlace> places;
  places.push_back({ExecutableFolder() / kClientFileName, "ao lado do programa", true});
  const std::filesystem::path installation = RegisteredInstallation();
  if (installation.empty()) {
    places.push_back({{}, "instalação do Firebird registrada no Windows: nenhuma"});
  } else {
    // Firebird 3 and later keep the client in the installation's root, 2.5 in its bin folder.
    places.push_back({installation / kClientFileName, "na instalação registrada do Firebird"});
    places.push_back({installation / L"bin" / kClientFileName, "na instalação registrada do Firebird"});
  }
  places.push_back({kClientFileName, "no caminho de busca de DLLs do Windows"});
  return places;
}

Firebird::IMaster* LoadFirebirdClient(const std::vector<FirebirdClientPlace>& places) {
  std::string findings;
  for (const FirebirdClientPlace& place : places) {
    std::string finding;
    if (!place.file.empty()) {
      if (Firebird::IMaster* master = TryPlace(place, finding)) return master;
    }
    findings += findings.empty() ? " " : "; ";
    findings += place.description;
    if (!place.file.empty()) findings += ", " + Utf8(place.file) + ": " + finding;
  }
  throw FirebirdClientUnavailable(
      std::string("Cliente do Firebird não encontrado. O programa precisa do fbclient.dll do Firebird 3 ou "
                  "posterior, de ") +
      kBitness + ", ao lado do programa ou na instalação do Firebird. Procurado:" + findings + ".");
}

Firebird::IMaster* FirebirdMasterInterface() {
  // Looked for once found; looked for again on the next call while missing (a throwing initialisation
  // is retried).
  static Firebird::IMaster* const master = LoadFirebirdClient(FirebirdClientPlaces());
  return master;
}

}  // namespace vigilato
