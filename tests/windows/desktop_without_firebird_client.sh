#!/usr/bin/env bash
# Under Wine on a virtual display, with no fbclient.dll anywhere: vigilato.exe, with a settings file and
# an alias file, comes up (its windows exist), logs why the database cannot be reached, keeps trying
# after its failure back-off, and when the session ends (wineboot --end-session sends
# WM_QUERYENDSESSION and WM_ENDSESSION) ends in order with exit status 0.
#   desktop_without_firebird_client.sh x64|x86 vigilato.exe cortessa-encode.exe
set -euo pipefail
target=$1
export VIGILATO_WINEPREFIX=${VIGILATO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vigilato/wine}
source "$(dirname "$0")/without_firebird_client.sh"
end_session() {
  cleanup
  # The prefix's desktop belongs to this run's virtual display: the next run starts a session of its own.
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap end_session EXIT

start_without_client "$target" "$2" "$3" "VIGILATO_DESKTOP_$target" $'HostClone=CAIXA1\r\nTipoEnvio=Combustivel\r\n'

wait_until_logged 5
expect_in_log "Erro DMConectar: $no_client_message" "Erro MonitorarPrecos: $no_client_message" \
  "Erro EnviaAtualizacoes: $no_client_message"

WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
expect_end_after "the session ended"
LC_ALL=C grep -a -q -F $'Fim da sess\xe3o do Windows: monitor encerrado' LOG/_Vigilato*.log ||
  fail "the program did not end in order (no end line in the monitor log)"
echo "logged $count times, ended in order when the session ended"
