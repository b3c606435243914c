#!/usr/bin/env bash
# The programs the Windows build makes import only DLLs that Windows itself ships (the C++ runtime and
# every library are linked in); the Firebird client is loaded at run time, never imported, and the one
# shipped beside them imports only Windows' DLLs too.
#   imports_only_windows_dlls.sh OBJDUMP PROGRAM.exe|LIBRARY.dll...
set -euo pipefail
objdump=$1
shift
# Lower case. msvcrt.dll is the C runtime every Windows has in system32.
windows_dlls=" kernel32.dll advapi32.dll user32.dll gdi32.dll shell32.dll ole32.dll ws2_32.dll crypt32.dll
 secur32.dll bcrypt.dll msvcrt.dll iphlpapi.dll normaliz.dll wldap32.dll comctl32.dll msimg32.dll mpr.dll "
status=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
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
