#!/usr/bin/env bash
# Under Wine on a virtual display, with no fbclient.dll anywhere: vigilato.exe, with a settings file and
# an alias file, comes up (its windows exist), logs why the database cannot be reached, keeps trying
# after its failure back-off, and when the session ends (wineboot --end-session sends
# WM_QUERYENDSESSION and WM_ENDSESSION) ends in order with exit status 0. Meanwhile another program
# (vigilato-resources.exe) reads the shell's tally of its GDI and USER objects.
#   desktop_without_firebird_client.sh x64|x86 vigilato.exe cortessa-encode.exe vigilato-resources.exe
set -euo pipefail
target=$1
export VIGILATO_WINEPREFIX=${VIGILATO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vigilato/$target/wine}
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
read -r shell_gdi shell_user shell_made < <(shell_tally "$target" "$4" vigilato.exe) || true
# The window shown (the database is not reached), its font and its controls among them.
[[ $shell_gdi =~ ^[0-9]+$ && $shell_user =~ ^[0-9]+$ && $shell_made =~ ^[0-9]+$ ]] ||
  fail "vigilato-resources.exe read no tally of the shell: '$shell_gdi $shell_user $shell_made'"
((shell_gdi > 0 && shell_user > 0 && shell_made >= shell_gdi + shell_user)) ||
  fail "the shell's tally reads GDI $shell_gdi, USER $shell_user, made $shell_made"

WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
expect_end_after "the session ended"
LC_ALL=C grep -a -q -F $'Fim da sess\xe3o do Windows: monitor encerrado' LOG/_Vigilato*.log ||
  fail "the program did not end in order (no end line in the monitor log)"
echo "logged $count times; the shell held $shell_gdi GDI and $shell_user USER objects, had made $shell_made;" \
  "ended in order when the session ended"
