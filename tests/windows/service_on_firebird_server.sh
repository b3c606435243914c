#!/usr/bin/env bash
# Under Wine, vigilato-service.exe registered with the service control manager of a prefix of the test's
# own (sc create, sc start), with the Firebird client the build ships beside it, against a station
# database on a Firebird server on loopback and the price-service simulator (station_on_firebird_server.sh):
# registered without its data folder on its command line it refuses to start and writes nothing beside
# its program, and with a link (a symbolic link, as Wine makes one) where its data folder's LOG should be
# it refuses to start and writes nothing through the link; registered with /DADOS= naming its folder, it
# publishes the first list and a changed price with no other program of the project running; paused,
# it publishes nothing; continued, the backlog goes out; PARAMCHANGE re-reads its settings; stopped, it
# ends in order and logs its end, in the data folder's LOG (the data folder is its working folder); stopped while
# a reload waits on a database server that takes connections and never answers, it stops all the same,
# its end the log's last line; started while another process holds the station's worker guard, it reports
# running, says so in its log, and publishes once that process has gone. Wine's sc has
# no pause, continue or paramchange: service-control.exe, the tests' own, sends them. (The simulator runs
# in the same prefix and keeps it up: Wine ends its services once the last ordinary process has gone.)
#   VIGILATO_WINEPREFIX=PREFIX service_on_firebird_server.sh x64|x86 BIN_DIR SERVICE_CONTROL.exe
set -euo pipefail
target=$1
bin=$2
control_program=$3
source "$(dirname "$0")/station_on_firebird_server.sh"
readonly service=VigilatoTeste

control() { "$wine_run" "$target" "$control_program" "$service" "$@" 2>&1 | tr -d '\r'; }
sc() { "$wine_run" "$target" sc "$@" 2>&1 | tr -d '\r'; }
logged() { LC_ALL=C grep -a -q -F "$(printf '%s' "$1" | iconv -f UTF-8 -t CP1252)" "$work"/program/LOG/_Vigilato*.log 2>/dev/null; }

start_station
prepare_program vigilato-service.exe
nothing_published_yet
program_windows=$(WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 winepath -w "$work/program/vigilato-service.exe" 2>/dev/null | tr -d '\r')
[ -n "$program_windows" ] || fail "no Windows path for the service's program"
data_windows=$(WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 winepath -w "$work/program" 2>/dev/null | tr -d '\r')
# Refused starts: the service never takes its data folder from where its program lies, nor writes through
# a link where its LOG should be.
refused_start() {
  sc delete "$service" >/dev/null 2>&1 || true
  sc create "$service" binPath= "$1" >"$work/sc-create.txt" || { cat "$work/sc-create.txt" >&2; fail "sc create"; }
  sc start "$service" >/dev/null 2>&1 || true
  control wait stopped 60 >/dev/null || fail "the service $2 did not stop: $(control state)"
}
refused_start "$program_windows" "without a data folder"
[ ! -e "$work/program/LOG" ] && [ ! -e "$work/program/STATUS" ] || fail "the service without a data folder wrote beside its program"
mkdir -p "$work/elsewhere"
ln -s "$work/elsewhere" "$work/program/LOG"
refused_start "\"$program_windows\" /DADOS=\"$data_windows\"" "with a link for its LOG"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the service wrote through the link where its LOG should be"
rm "$work/program/LOG"
sc delete "$service" >/dev/null 2>&1 || true

sc create "$service" binPath= "\"$program_windows\" /DADOS=\"$data_windows\"" >"$work/sc-create.txt" || { cat "$work/sc-create.txt" >&2; fail "sc create"; }
sc start "$service" >"$work/sc-start.txt" || { cat "$work/sc-start.txt" >&2; fail "sc start"; }
control wait running 60 >/dev/null || fail "the service did not report running: $(control state)"

wait_for 180 products_arrived || fail "the service's first publication did not reach the simulator"
change_price "$item" 7.1234
wait_for 120 price_arrived "$item" 7.1234 || fail "a changed price did not reach the simulator"
wait_for 60 marked "$item" 7.1234 || fail "the published price was not marked in the monitoring table"
[ -d "$work/program/LOG" ] || fail "no LOG folder in the data folder: it is not the service's working folder"

# Paused at the worker's gate, it publishes nothing; continued, the change made meanwhile goes out.
control pause >/dev/null || fail "PAUSE was refused"
control wait paused 120 >/dev/null || fail "the service did not report paused: $(control state)"
change_price "$item" 7.2345
sleep 5
! price_arrived "$item" 7.2345 || fail "the paused service published"
control continue >/dev/null || fail "CONTINUE was refused"
control wait running 60 >/dev/null || fail "the service did not report running after CONTINUE: $(control state)"
wait_for 120 price_arrived "$item" 7.2345 || fail "the backlog did not go out after CONTINUE"

# The settings changed and PARAMCHANGE sent: the service reads them again and goes on publishing.
control paramchange >/dev/null || fail "PARAMCHANGE was refused"
wait_for 60 logged "Configurações relidas" || fail "PARAMCHANGE did not re-read the settings"
change_price "$item" 7.3456
wait_for 120 price_arrived "$item" 7.3456 || fail "no publication after PARAMCHANGE"
[ "$(control interrogate)" = running ] || fail "INTERROGATE did not tell running"

ends_log() { [ "$(tail -n1 "$work"/program/LOG/_Vigilato*.log | tr -d '\r' | iconv -f CP1252 -t UTF-8 | cut -c10-)" = "$1" ]; }

# PARAMCHANGE while the server takes connections and never answers (stopped in its tracks), then STOP:
# the reload's calls are cut short and the service stops within seconds (the client's time-out is
# minutes), its end the log's last line even once the server answers again.
server_pid=$(cat "$state/firebird.pid")
kill -STOP "$server_pid"
control paramchange >/dev/null || { kill -CONT "$server_pid"; fail "PARAMCHANGE was refused"; }
sleep 2
asked=$(date +%s%N)
control stop >/dev/null || { kill -CONT "$server_pid"; fail "STOP was refused"; }
control wait stopped 60 >/dev/null || { kill -CONT "$server_pid"; fail "the service did not stop while a reload waited on the server: $(control state)"; }
echo "STOP during a reload on a silent server answered in $(( ($(date +%s%N) - asked) / 1000000 )) ms"
kill -CONT "$server_pid"
logged "Serviço parado: monitor encerrado" || fail "the service's end was not logged"
sleep 3
ends_log "Serviço parado: monitor encerrado" || fail "logged after the service's end: $(tail -n3 "$work"/program/LOG/_Vigilato*.log)"

# Another process holds the worker guard when the service starts (vigilato-headless with no database):
# the service runs, says who holds the guard, publishes nothing, and takes the worker once it is let go.
mkdir -p "$work/holder"
cp "$bin/vigilato-headless.exe" "$work/holder/"
printf '[Geral]\r\nAlias=NENHUM\r\nHostClone=CAIXA99\r\nTipoEnvio=Combustivel\r\n' >"$work/holder/Vigilato.ini"
(cd "$work/holder" && exec "$wine_run" "$target" ./vigilato-headless.exe) >"$work/holder/output.txt" 2>&1 &
holder_pid=$!
holder_runs() { grep -q "worker running" "$work/holder/output.txt"; }
wait_for 120 holder_runs || fail "the guard's holder did not start: $(cat "$work/holder/output.txt")"
sc start "$service" >"$work/sc-start.txt" || { cat "$work/sc-start.txt" >&2; fail "sc start"; }
control wait running 60 >/dev/null || fail "the service did not report running beside the guard's holder: $(control state)"
wait_for 30 logged "Outro monitor de preços já está em execução neste computador" ||
  fail "the service did not log that the guard is held"
change_price "$item" 7.4567
sleep 5
! price_arrived "$item" 7.4567 || fail "the service published while another process held the guard"
[ "$(control state)" = running ] || fail "the service ended beside the guard's holder: $(control state)"
kill -KILL "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
wait_for 90 price_arrived "$item" 7.4567 || fail "the service did not publish within a minute of the guard's release"
logged "O monitor de preços foi liberado: o serviço passa a monitorar" || fail "the service did not log taking the worker"
control stop >/dev/null || fail "STOP was refused"
control wait stopped 60 >/dev/null || fail "the service did not stop: $(control state)"
sc delete "$service" >/dev/null || true
echo "the service published, paused (nothing published), continued (the backlog published), re-read its settings, stopped in order (also during a reload on a silent server) and waited for a held guard"
