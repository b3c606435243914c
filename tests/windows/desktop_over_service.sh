#!/usr/bin/env bash
# Under Wine on a virtual display, the desktop program beside the Windows service in a prefix of the test's
# own, against a station database on a Firebird server on loopback and the price-service simulator
# (station_on_firebird_server.sh): vigilato-service.exe registered as "Vigilato" (automatic start, not yet
# started) and vigilato.exe in the same folder, as the installer lays them out.
# - The desktop program started before the service says the service is starting, not an error, and takes
#   no worker guard: the service then starts and runs the station's worker (it would wait for the guard,
#   publishing nothing, had the desktop taken it).
# - Its window shows the service's state and the status the service publishes (the last accepted
#   publication).
# - Its "Parar" pauses the service: nothing is published while it is paused, the desktop included (it runs
#   no worker); its "Iniciar" continues the service and the backlog goes out.
# - Its configuration dialog, confirmed with another kind of sending, saves Vigilato.ini and the service
#   reads it again (PARAMCHANGE): a shop item it skipped before is published.
# - A message the worker has for the user reaches the desktop's dialog once; the service shows no window.
# - The service logs which alias file it reads, and that the desktop user's virtualised copy differs.
# - Stopped under it, the window says so and its "Iniciar" starts the service; deleted under it, the
#   desktop program runs the worker itself (a price change goes out); its process gone without a word (a
#   crash), the window no longer says it monitors.
# The tests' own desktop-window.exe reads and clicks the window from outside, as an operator would;
# service-control.exe waits for the service's states (Wine's sc waits for none).
#   VIGILATO_WINEPREFIX=PREFIX desktop_over_service.sh x64|x86 BIN_DIR SERVICE_CONTROL.exe DESKTOP_WINDOW.exe
set -euo pipefail
target=$1
bin=$2
control_program=$3
window_program=$4
source "$(dirname "$0")/station_on_firebird_server.sh"
readonly service=Vigilato
readonly parar=104

control() { "$wine_run" "$target" "$control_program" "$service" "$@" 2>&1 | tr -d '\r'; }
window() { "$wine_run" "$target" "$window_program" "$@" 2>&1 | tr -d '\r'; }
sc() { "$wine_run" "$target" sc "$@" 2>&1 | tr -d '\r'; }
logged() { LC_ALL=C grep -a -q -F "$(printf '%s' "$1" | iconv -f UTF-8 -t CP1252)" "$work"/program/LOG/_Vigilato*.log 2>/dev/null; }
window_says() { window status | grep -q -F -- "$1"; }
desktop_pid=
stop_desktop() {
  [ -n "$desktop_pid" ] || return 0
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
  gone() { ! kill -0 "$desktop_pid" 2>/dev/null; }
  wait_for 30 gone || fail "vigilato.exe still runs 30 s after the session ended"
  desktop_pid=
}

start_station
prepare_program vigilato-service.exe
cp "$bin/vigilato.exe" "$work/program/"
# Fuels only to begin with: the configuration dialog widens it later.
sed -i 's/^TipoEnvio=.*\r$/TipoEnvio=Combustivel\r/' "$work/program/Vigilato.ini"
# The desktop user's virtualised copy of the alias file, as a 32-bit program without a manifest leaves it,
# naming another server: the service's log tells it apart from the file it reads.
local_app_data=$("$wine_run" "$target" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
virtual_store=$(WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 winepath -u "$local_app_data" 2>/dev/null)/VirtualStore/windows
mkdir -p "$virtual_store"
printf '[%s]\r\nServidor=10.9.9.9\r\n' "$station_alias" >"$virtual_store/Cortessa.ini"
nothing_published_yet
program_windows=$(WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 winepath -w "$work/program/vigilato-service.exe" 2>/dev/null | tr -d '\r')
[ -n "$program_windows" ] || fail "no Windows path for the service's program"
# A run cut short may have left its registration in the prefix.
sc delete "$service" >/dev/null 2>&1 || true
data_windows=$(WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 winepath -w "$work/program" 2>/dev/null | tr -d '\r')
sc create "$service" binPath= "\"$program_windows\" /DADOS=\"$data_windows\"" start= auto >"$work/sc-create.txt" || { cat "$work/sc-create.txt" >&2; fail "sc create"; }
[ "$(control state)" = stopped ] || fail "the service runs before the test started it: $(control state)"

start_desktop() {
  (cd "$work/program" && exec "$wine_run" "$target" ./vigilato.exe) >>"$work/program/output.txt" 2>&1 &
  desktop_pid=$!
}
# The desktop program first, as at a log-on before Windows' delayed start of the service.
start_desktop
wait_for 60 window_says "Serviço iniciando..." || fail "the desktop did not say the service is starting: $(window status)"

sc start "$service" >"$work/sc-start.txt" || { cat "$work/sc-start.txt" >&2; fail "sc start"; }
control wait running 60 >/dev/null || fail "the service did not report running: $(control state)"
wait_for 180 products_arrived || fail "the service's first publication did not reach the simulator"
[ "$(control state)" = running ] || fail "the service stopped beside the desktop program (worker guard): $(control state)"
wait_for 60 window_says "Serviço: Monitorando" || fail "the window does not show the running service: $(window status)"
wait_for 60 window_says "connection=Banco de dados Conectado" || fail "the window does not show the service's connection: $(window status)"
# The simulator has the list before the service has marked it and written its status: wait for it too.
shows_last_publication() { window status | grep -q "^Último envio aceito: [0-9][0-9]/"; }
wait_for 60 shows_last_publication ||
  fail "the window does not show the service's last accepted publication: $(window status)"
window status | grep -q "^button=Parar enabled" || fail "no enabled 'Parar' over the running service: $(window status)"
logged "Arquivo de aliases lido pelo serviço: C:\\windows\\Cortessa.ini" ||
  logged "Arquivo de aliases lido pelo serviço: C:\\Windows\\Cortessa.ini" || fail "the service did not log which alias file it reads"
logged "A cópia virtualizada " || fail "the service did not log that the user's virtualised alias file differs"

# "Parar": the service pauses; with the desktop program running beside it nothing is published.
window click "$parar" || fail "the click on 'Parar'"
control wait paused 120 >/dev/null || fail "'Parar' did not pause the service: $(control state)"
wait_for 30 window_says "Serviço: Pausado" || fail "the window does not show the paused service: $(window status)"
fuel=$(printf "set heading off;\nselect first 1 cod_barra from tab_item where ind_combustivel = 'S' order by cod_barra;\n" |
  isql | tr -d ' \r' | grep -v '^$' | head -n1)
change_price "$fuel" 6.4321
sleep 8
! price_arrived "$fuel" 6.4321 || fail "a price went out while the service was paused (the desktop runs a worker?)"

# "Iniciar": the service continues and the backlog goes out.
window status | grep -q "^button=Iniciar enabled" || fail "no enabled 'Iniciar' over the paused service: $(window status)"
window click "$parar" || fail "the click on 'Iniciar'"
control wait running 120 >/dev/null || fail "'Iniciar' did not continue the service: $(control state)"
wait_for 120 price_arrived "$fuel" 6.4321 || fail "the backlog did not go out after 'Iniciar'"

# The configuration dialog: the kind of sending widened to the shop items, saved, and the service told.
! price_arrived "$item" 8.7654 || fail "the shop item's price arrived before the test set it"
window settings "Combustivel e Item" || fail "the configuration dialog: $(window status)"
ini_saved() { grep -q "^TipoEnvio=Combustivel e Item" "$work/program/Vigilato.ini"; }
wait_for 30 ini_saved ||
  fail "the dialog did not save Vigilato.ini: $(cat "$work/program/Vigilato.ini")"
wait_for 60 logged "Configurações relidas" || fail "the service did not re-read its settings after the dialog"
change_price "$item" 8.7654
wait_for 120 price_arrived "$item" 8.7654 || fail "the shop item was not published after the settings change"

# A message the worker has for the user (an alias missing from the alias file, after a reload) is shown by
# the desktop program's dialog, not by the service, which shows no window at all.
sed -i 's/^Alias=.*\r$/Alias=ALIAS_QUE_NAO_EXISTE\r/' "$work/program/Vigilato.ini"
control paramchange >/dev/null || fail "PARAMCHANGE was refused"
message_shown() { window windows | grep -q -F "$(printf 'vigilato.exe\tTFrmCaixaDialogo\tO Alias [ALIAS_QUE_NAO_EXISTE]')"; }
wait_for 60 message_shown || fail "the service's message did not reach the desktop's dialog: $(window windows)"
! window windows | grep -q "^vigilato-service.exe" || fail "the service shows a window: $(window windows)"
[ "$(window windows | grep -c -F 'O Alias [ALIAS_QUE_NAO_EXISTE]')" = 1 ] || fail "the message was shown more than once: $(window windows)"
window close-messages || fail "the message dialog could not be confirmed"

stop_desktop
[ "$(control state)" = running ] || fail "the service did not outlive the desktop program: $(control state)"

# The service stopped under the desktop program (a technician's STOP): the window says so and offers
# "Iniciar", which starts it again.
sed -i "s/^Alias=.*\r\$/Alias=$station_alias\r/" "$work/program/Vigilato.ini"
control paramchange >/dev/null || fail "PARAMCHANGE was refused"
start_desktop
wait_for 60 window_says "Serviço: Monitorando" || fail "the window does not show the running service again: $(window status)"
control stop >/dev/null || fail "STOP was refused"
control wait stopped 120 >/dev/null || fail "the service did not stop: $(control state)"
wait_for 30 window_says "Serviço parado" || fail "the window does not show the stopped service: $(window status)"
window status | grep -q "^button=Iniciar enabled" || fail "no enabled 'Iniciar' over the stopped service: $(window status)"
window click "$parar" || fail "the click on 'Iniciar'"
control wait running 120 >/dev/null || fail "'Iniciar' did not start the stopped service: $(control state)"
wait_for 60 window_says "Serviço: Monitorando" || fail "the window does not show the started service: $(window status)"

# The service deleted under the desktop program (stopped, then removed, as an uninstall of the service
# alone leaves it): the desktop program takes the worker guard and runs the worker itself, as it would have
# at its start; a price change goes out through it.
control stop >/dev/null || fail "STOP was refused"
control wait stopped 120 >/dev/null || fail "the service did not stop: $(control state)"
sc delete "$service" >"$work/sc-delete.txt" || { cat "$work/sc-delete.txt" >&2; fail "sc delete"; }
wait_for 60 logged "O serviço do Windows foi removido ou desativado: o programa passa a monitorar" ||
  fail "the desktop program did not take the worker of the deleted service: $(window status)"
wait_for 60 window_says "Monitoramento: Monitorando" || fail "the window does not show the desktop's own worker: $(window status)"
! window_says "Monitoramento: Serviço" || fail "the window still shows the deleted service: $(window status)"
change_price "$fuel" 5.4321
wait_for 120 price_arrived "$fuel" 5.4321 || fail "the desktop's own worker did not publish the price change"
stop_desktop
# The service again, for the last case.
sc create "$service" binPath= "\"$program_windows\" /DADOS=\"$data_windows\"" start= auto >"$work/sc-create.txt" || { cat "$work/sc-create.txt" >&2; fail "sc create"; }
sc start "$service" >"$work/sc-start.txt" || { cat "$work/sc-start.txt" >&2; fail "sc start"; }
control wait running 60 >/dev/null || fail "the service did not report running again: $(control state)"
start_desktop
wait_for 60 window_says "Serviço: Monitorando" || fail "the window does not show the service created again: $(window status)"

# The service's process gone without a word, as a crash leaves it: the window stops saying it runs. (Wine's
# service manager does not notice the end and still reports it running, so the window says it does not
# answer; Windows reports it stopped, and its recovery actions start it again.)
pid=$(prefix_process_ids vigilato-service.exe)
[ -n "$pid" ] || fail "no process of the service"
kill -9 $pid
service_not_shown_running() { window_says "Serviço não responde" || window_says "Serviço parado"; }
wait_for 90 service_not_shown_running || fail "the window still shows a service whose process is gone: $(window status)"
! window_says "Serviço: Monitorando" || fail "the window says the gone service monitors: $(window status)"
stop_desktop
sc delete "$service" >/dev/null || true
echo "the desktop program viewed the service (starting, running, its last publication), paused it (nothing published) and continued it (the backlog out), its settings dialog reached the service, it showed the service stopped (and started it), ran the worker itself once the service was deleted, and showed the service gone"
