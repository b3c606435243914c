#!/usr/bin/env bash
# Runs a Windows program with scripts/wine-run in the prefix VIGILATO_WINEPREFIX names, then ends that
# prefix's wineserver: the prefix's desktop belongs to this run's virtual display, which ends with the run,
# so the next run must start a session of its own.
set -uo pipefail
"$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run" "$@"
status=$?
WINEPREFIX="$VIGILATO_WINEPREFIX" /usr/lib/wine/wineserver -k 2>/dev/null
exit $status
