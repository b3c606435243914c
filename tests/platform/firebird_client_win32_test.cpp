// Loading the Firebird client on Windows: the first usable fbclient.dll among the places wins, an older
// client or a missing one is passed over, and when none will do, the message names every place and what
// was there. The clients are stand-in DLLs the build makes beside the test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/app_paths.h"
#include "platform/firebird_client.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

const std::filesystem::path kCurrentClient = ExecutableFolder() / "firebird-client-current" / "fbclient.dll";
const std::filesystem::path kOldClient = ExecutableFolder() / "firebird-client-old" / "fbclient.dll";

// The file of the DLL that holds `address`.
std::filesystem::path ModuleHolding(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return {};
  }
  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  return std::filesystem::path(std::wstring(name, length));
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

std::string Message(const std::vector<FirebirdClientPlace>& places) {
  try {
    LoadFirebirdClient(places);
  } catch (const FirebirdClientUnavailable& error) {
    return error.what();
  }
  ADD_FAILURE() << "a client was loaded";
  return {};
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(FirebirdClient, TheFirstUsableClientWinsMissingAndOlderOnesArePassedOver) {
  testing::TempFolder folder;
  const std::vector<FirebirdClientPlace> places = {
      {folder.Path() / "fbclient.dll", "ao lado do programa"},
      {kOldClient, "na instalação registrada do Firebird"},
      {kCurrentClient, "na instalação registrada do Firebird"},
  };
  Firebird::IMaster* const master = LoadFirebirdClient(places);
  ASSERT_NE(master, nullptr);
  EXPECT_TRUE(SameFile(ModuleHolding(master), kCurrentClient)) << ModuleHolding(master);
}

TEST(FirebirdClient, AClientInAFolderNamedWithAccentsIsFound) {
  testing::TempFolder folder;
  const std::filesystem::path accented = folder.Path() / std::filesystem::path(u8"Programação São João");
  std::filesystem::create_directories(accented);
  std::filesystem::copy_file(kCurrentClient, accented / "fbclient.dll");
  Firebird::IMaster* const master = LoadFirebirdClient({{accented / "fbclient.dll", "ao lado do programa"}});
  EXPECT_TRUE(SameFile(ModuleHolding(master), accented / "fbclient.dll")) << ModuleHolding(master);
}

std::wstring ClientRoot() {
  wchar_t value[MAX_PATH] = L"";
  const DWORD length = GetEnvironmentVariableW(L"FIREBIRD", value, MAX_PATH);
  return std::wstring(value, length < MAX_PATH ? length : 0);
}

// An older installation's FIREBIRD names its own root; the client shipped beside the program must read
// its message file from its own folder, and a client loaded from elsewhere keeps the station's root.
TEST(FirebirdClient, TheShippedClientsRootIsItsOwnFolderAndOnlyWhenItIsTheOneLoaded) {
  const std::wstring station_root = L"C:\\Program Files\\Firebird\\Firebird_2_5";
  SetEnvironmentVariableW(L"FIREBIRD", station_root.c_str());
  testing::TempFolder folder;
  LoadFirebirdClient({
      {folder.Path() / "fbclient.dll", "ao lado do programa", true},
      {kOldClient, "ao lado do programa", true},
      {kCurrentClient, "na instalação registrada do Firebird"},
  });
  EXPECT_EQ(ClientRoot(), station_root) << "passed-over shipped clients leave the root as it was";

  std::filesystem::copy_file(kCurrentClient, folder.Path() / "fbclient.dll");
  Firebird::IMaster* const master =
      LoadFirebirdClient({{folder.Path() / "fbclient.dll", "ao lado do programa", true}});
  EXPECT_TRUE(SameFile(ModuleHolding(master), folder.Path() / "fbclient.dll")) << ModuleHolding(master);
  EXPECT_TRUE(SameFile(ClientRoot(), folder.Path())) << std::filesystem::path(ClientRoot());
  SetEnvironmentVariableW(L"FIREBIRD", nullptr);
}

TEST(FirebirdClient, WithNoUsableClientTheMessageNamesEachPlaceAndWhatWasThere) {
  testing::TempFolder folder;
  const std::filesystem::path missing = folder.Path() / "fbclient.dll";
  const std::string message = Message({
      {missing, "ao lado do programa"},
      {{}, "instalação do Firebird registrada no Windows: nenhuma"},
      {kOldClient, "na instalação registrada do Firebird"},
      {"fbclient-que-nao-existe.dll", "no caminho de busca de DLLs do Windows"},
  });
  const std::string expected[] = {
      "Cliente do Firebird não encontrado",
      "fbclient.dll do Firebird 3 ou posterior",
      sizeof(void*) == 8 ? "de 64 bits" : "de 32 bits",
      "ao lado do programa, " + Utf8(missing) + ": não existe",
      "instalação do Firebird registrada no Windows: nenhuma",
      "na instalação registrada do Firebird, " + Utf8(kOldClient) +
          ": cliente anterior ao Firebird 3 (sem fb_get_master_interface)",
      "no caminho de busca de DLLs do Windows, fbclient-que-nao-existe.dll: não encontrado",
  };
  for (const std::string& part : expected)
    EXPECT_NE(message.find(part), std::string::npos) << part << "\n" << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << "one log line";
}

// The registered installation: Firebird 3 and later keep the client in its root, 2.5 in bin. The key is
// the one the Firebird installer writes, in the registry view of the program's bitness.
class RegisteredInstallation : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

  void Register(const std::filesystem::path& root) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = root.wstring();
    RegSetValueExW(key, L"DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    registered_ = true;
  }

  void TearDown() override {
    if (registered_) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kKey, L"DefaultInstance");
  }

 private:
  bool registered_ = false;
};

// One test, not two: the registry is the Wine prefix's, shared by the test programs ctest runs side by
// side, so a second test would see this one's registration.
TEST_F(RegisteredInstallation, NoneRegisteredIsSaidSoThenOneIsLookedForAfterTheProgramsFolder) {
  const std::vector<FirebirdClientPlace> none = FirebirdClientPlaces();
  ASSERT_EQ(none.size(), 3u);
  EXPECT_TRUE(none[1].file.empty());
  EXPECT_NE(none[1].description.find("nenhuma"), std::string::npos);

  testing::TempFolder root;
  Register(root.Path());
  const std::vector<FirebirdClientPlace> places = FirebirdClientPlaces();
  ASSERT_EQ(places.size(), 4u);
  EXPECT_TRUE(SameFile(places[0].file.parent_path(), ExecutableFolder()));
  EXPECT_TRUE(SameFile(places[1].file.parent_path(), root.Path()));
  EXPECT_TRUE(SameFile(places[2].file.parent_path().parent_path(), root.Path()));
  EXPECT_EQ(places[2].file.parent_path().filename(), "bin");
  EXPECT_EQ(places[3].file, std::filesystem::path("fbclient.dll"));
  for (const auto& place : places) EXPECT_EQ(place.file.filename(), "fbclient.dll");
}

}  // namespace
}  // namespace vigilato
