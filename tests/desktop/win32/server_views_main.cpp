// The views' tests over a station on a Firebird server: COM and the common controls as the program has
// them, and the station from the command line (after gtest's own options): ALIAS HOST SERVICE_ADDRESS.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "desktop_on_station.h"
#include "watches_per_test.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!vigilato::win32_shell::test::ReadStationArguments(argc, argv)) {
    std::fprintf(stderr, "usage: %s [gtest options] ALIAS HOST SERVICE_ADDRESS\n", argv[0]);
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  vigilato::win32_shell::test::ForgetWatchesAfterEachTestFromNowOn();
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}
