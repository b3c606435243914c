// The views' tests run on the thread that made them, with COM and the common controls as the program
// has them.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "watches_per_test.h"

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  ::testing::InitGoogleTest(&argc, argv);
  vigilato::win32_shell::test::ForgetWatchesAfterEachTestFromNowOn();
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
