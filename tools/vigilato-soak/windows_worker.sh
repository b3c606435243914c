#!/usr/bin/env bash
# A Windows program of the project as vigilato-soak's worker (--worker), run in the soak's folder: the
# program and the DLLs of its build (the project's fbclient.dll) copied beside the Vigilato.ini the soak
# wrote there, the soak's Cortessa.ini put in the Windows folder of the Wine prefix VIGILATO_WINEPREFIX,
# then the program run under Wine in this same process, so that the soak watches the program's own.
#   windows_worker.sh x64|x86 BIN_DIR PROGRAM.exe
set -euo pipefail
target=$1
bin=$2
program=$3
: "${VIGILATO_WINEPREFIX:?the Wine prefix of the soak}"
cp "$bin/$program" "$bin"/*.dll "$bin/firebird.msg" .
cp Cortessa.ini "$VIGILATO_WINEPREFIX/drive_c/windows/Cortessa.ini"
exec "$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run" "$target" "./$program"
