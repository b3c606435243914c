// The stand-in for the program a station ran before Vigilato, for the installer's tests: built as
// vigilato.exe, it does no work and writes nothing; it stays running with one hidden window until that
// window is asked to close (as an installer asks a program to end), then ends. When the environment
// names a file in EARLIER_PROGRAM_CLOSED, it makes that file as it ends on that request, so a test sees
// that it was ended in order and not by force.
#include <windows.h>

#include <cstdlib>

namespace {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    if (const wchar_t* marker = _wgetenv(L"EARLIER_PROGRAM_CLOSED"); marker != nullptr && *marker != L'\0') {
      HANDLE file =
          CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"EarlierStationProgram";
  if (RegisterClassW(&window_class) == 0) return 1;
  if (CreateWindowW(window_class.lpszClassName, L"Earlier station program", WS_OVERLAPPEDWINDOW,
                    CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr) == nullptr) {
    return 1;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
