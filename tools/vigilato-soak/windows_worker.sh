#!/usr/bin/env bash
# A Windows program of the project as vigilato-soak's worker (--worker), run in the soak's folder: the
# program and the DLLs of its build (the project's fbclient.dll) copied beside the Vigilato.ini the soak
# wrote there, the soak's Cortessa.ini put in the Windows folder of the Wine prefix VIGILATO_WINEPREFIX,
# then the program run under Wine in this same process, so that the soak watches the program's own.
# With --open-monitor (the desktop program) its monitor window is opened once the program is up, as a
# double click on the tray icon does, so that the window refreshes every second for the whole run.
#   windows_worker.sh x64|x86 BIN_DIR PROGRAM.exe [--open-monitor]
set -euo pipefail
target=$1
bin=$2
program=$3
: "${VIGILATO_WINEPREFIX:?the Wine prefix of the soak}"
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run
cp "$bin/$program" "$bin"/*.dll "$bin/firebird.msg" .
cp Cortessa.ini "$VIGILATO_WINEPREFIX/drive_c/windows/Cortessa.ini"
if [[ ${4:-} == --open-monitor ]]; then
  (
    for _ in $(seq 1 120); do
      sleep 1
      "$wine_run" "$target" "$bin/vigilato-open-monitor.exe" </dev/null >/dev/null 2>&1 && exit 0
    done
    echo "windows_worker.sh: the monitor window could not be opened" >&2
  ) &
fi
exec "$wine_run" "$target" "./$program"
