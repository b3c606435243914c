#!/usr/bin/env bash
# The programs the Windows build makes import only DLLs that Windows itself ships (the C++ runtime and
# every library are linked in); the Firebird client is loaded at run time, never imported, and the one
# shipped beside them imports only Windows' DLLs too. Nor do they import directly a function newer than
# Windows 7, the oldest system supported: such a program would not even start there (those are looked up
# at run time, where present). And every program (.exe) is marked Terminal-Server aware.
#   imports_only_windows_dlls.sh OBJDUMP PROGRAM.exe|LIBRARY.dll...
set -euo pipefail
objdump=$1
shift
# Lower case. msvcrt.dll is the C runtime every Windows has in system32; oleaut32.dll is OLE Automation
# (the installer helper asks Explorer, through its automation interface, to start a program as the user).
windows_dlls=" kernel32.dll advapi32.dll user32.dll gdi32.dll shell32.dll ole32.dll ws2_32.dll crypt32.dll
 secur32.dll bcrypt.dll msvcrt.dll iphlpapi.dll normaliz.dll wldap32.dll comctl32.dll msimg32.dll mpr.dll
 oleaut32.dll "
# Functions of the DLLs above that Windows 7 lacks (per-monitor resolution, Windows 8's and 10's
# additions).
newer_than_windows_7=" GetDpiForWindow GetDpiForSystem GetDpiForMonitor AdjustWindowRectExForDpi
 GetSystemMetricsForDpi SystemParametersInfoForDpi SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext
 GetThreadDpiAwarenessContext GetWindowDpiAwarenessContext EnableNonClientDpiScaling SetProcessDpiAwareness
 GetSystemTimePreciseAsFileTime CreateFile2 CopyFile2 GetOverlappedResultEx WaitOnAddress WakeByAddressSingle
 WakeByAddressAll GetCurrentThreadStackLimits SetThreadDescription GetThreadDescription PrefetchVirtualMemory
 SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory BCryptKeyDerivation CreateFileMapping2
 VirtualAlloc2 MapViewOfFile3 GetPackageFamilyName GetCurrentPackageId "
newer_than_windows_7=" $(echo $newer_than_windows_7) "
terminal_server_aware=0x8000
status=0
for program in "$@"; do
  dump=$("$objdump" -p "$program" | tr -d '\r')
  characteristics=$(echo "$dump" | sed -n 's/^DllCharacteristics\s*\([0-9a-fA-F]*\).*/\1/p' | head -n1)
  if [[ "$program" == *.exe ]] && { [ -z "$characteristics" ] || (((0x$characteristics & terminal_server_aware) == 0)); }; then
    echo "$program is not marked Terminal-Server aware (DllCharacteristics ${characteristics:-unread})" >&2
    status=1
  fi
  # The import table's lines "<vma> <hint> <name>" under each "DLL Name:".
  for function in $(echo "$dump" | sed -n 's/^\s*[0-9a-fA-F]\+\s\+[0-9]\+\s\+\([A-Za-z_][A-Za-z0-9_]*\)$/\1/p'); do
    if [[ "$newer_than_windows_7" == *" $function "* ]]; then
      echo "$program imports $function, which Windows 7 lacks" >&2
      status=1
    fi
  done
  imports=$(echo "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || { echo "$program: no imports read" >&2; status=1; }
  for dll in $imports; do
    if [[ " $(echo $windows_dlls) " != *" $dll "* ]]; then
      echo "$program imports $dll, which Windows does not ship" >&2
      status=1
    fi
  done
  echo "$(basename "$program"): $(echo $imports)"
done
exit $status
