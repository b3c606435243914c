// Makes a shortcut, as a station's earlier installation left one, for the installer's tests:
//   make-shortcut SHORTCUT.lnk TARGET WORKING_FOLDER
#include <windows.h>

#include <shobjidl.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputws(L"usage: make-shortcut SHORTCUT.lnk TARGET WORKING_FOLDER\n", stderr);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  // Both pointers start null, so the releases below touch only what was really obtained, whichever
  // step fails.
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  // The chain stops at the first failure: link is used only once it was created, file only once
  // QueryInterface gave it, and saved is true only when Save succeeded too.
  bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                          reinterpret_cast<void**>(&link))) &&
               SUCCEEDED(link->SetPath(argv[2])) && SUCCEEDED(link->SetWorkingDirectory(argv[3])) &&
               SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
               SUCCEEDED(file->Save(argv[1], TRUE));
  // Both references go before CoUninitialize, which ends COM on this thread.
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  CoUninitialize();
  if (!saved) std::fwprintf(stderr, L"make-shortcut: %ls not written\n", argv[1]);
  return saved ? 0 : 1;
}
