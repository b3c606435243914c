#!/usr/bin/env bash
# A Windows program of the project as vigilato-soak's worker (--worker), run in the soak's folder: the
# program and the DLLs of its build (the project's fbclient.dll) copied beside the Vigilato.ini the soak
# wrote there, the soak's Cortessa.ini put in the Windows folder of the Wine prefix VIGILATO_WINEPREFIX,
# then the program run under Wine in this same process, so that the soak watches the program's own.
# With --open-monitor (the desktop program) its monitor window is opened once the program is up, as a
# double click on the tray icon does, so that the window refreshes every second for the whole run.
# With --service (vigilato-service.exe) the program is registered as the service NAME in the prefix, and
# this process starts it and waits until it has stopped (scripts/wine-service): it keeps the prefix's
# services up, and its end tells the soak that the worker ended; the soak watches the service's own
# process (vigilato-soak's --watch).
#   windows_worker.sh x64|x86 BIN_DIR PROGRAM.exe [--open-monitor | --service CONTROL.exe NAME]
set -euo pipefail
target=$1
bin=$2
program=$3
: "${VIGILATO_WINEPREFIX:?the Wine prefix of the soak}"
scripts=$(cd "$(dirname "$0")/../.." && pwd)/scripts
wine_run=$scripts/wine-run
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
if [[ ${4:-} == --service ]]; then
  control_program=${5:?the service control program}
  name=${6:?the name of the service}
  "$scripts/wine-service" "$target" "$control_program" "$name" register "$PWD/$program"
  exec "$scripts/wine-service" "$target" "$control_program" "$name" run
fi
exec "$wine_run" "$target" "./$program"
