# Sourced by the Windows tests (and scripts/screenshots) that run a program of the project against a
# station database on a Firebird server on loopback, through the Firebird client the build ships, with
# the price-service simulator.
# The caller sets `target` (x64|x86), `bin` (the build's bin folder: the programs, station-seed.exe,
# abastix-sim.exe and the client) and, before it calls start_station, VIGILATO_WINEPREFIX (a prefix of the
# test's own, whose wineserver ends with the test; it may lie in "$work"), then calls:
#   start_station                        the server on a port of its own, the simulator, the station
#                                        database (made by station-seed.exe through the shipped client)
#                                        in a folder named with accents, and its alias in the prefix's
#                                        Cortessa.ini, named with the host (a UTF-8 name)
#   prepare_program PROGRAM.exe          the program alone in "$work/program" with the client it ships,
#                                        as the installer lays it out, and its Vigilato.ini
#   publishes_through_restarts           with the caller's start_program and stop_program: the first
#                                        publication, a price changed while it runs reaches the simulator
#                                        and is marked, the stopped server's error reaches the log as text
#                                        from the client's message file, and a change made after the server
#                                        started again arrives too
# start_program runs the program from "$work/program" in the background and sets program_pid; the station's
# environment names an older Firebird's root (FIREBIRD): the client must still read its message file from
# beside itself. (A name without a host is not tried: the client's loopback asks a local Windows server
# over shared memory first, and gives up when none answers, as under Wine with a Linux server.)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine_run=$root/scripts/wine-run
password=$(sed -n 's/^ISC_PASSWORD="\(.*\)"$/\1/p' /etc/firebird/3.0/SYSDBA.password)
station_alias=VIGILATO_SERVIDOR station_host=CAIXA01
older_firebird_root='C:\Arquivos de Programas\Firebird\Firebird_2_5'

work=$(mktemp -d)
state=$work/firebird
program_pid=
sim_pid=
# Every step runs whatever the one before it found: after a failure the program or the simulator may
# already be gone, and the server, the prefix's wineserver and the folder must still go.
cleanup() {
  set +e
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill -KILL "$sim_pid" 2>/dev/null
  "$root/scripts/firebird-loopback" stop "$state" >/dev/null 2>&1
  [ -d "${VIGILATO_WINEPREFIX:-}" ] && WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAILED: $*" >&2
  echo "--- program output" >&2
  cat "$work/program/output.txt" >&2 || true
  echo "--- monitor log" >&2
  LC_ALL=C cat "$work"/program/LOG/* >&2 || true
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# The processes of the prefix VIGILATO_WINEPREFIX running PROGRAM (vigilato.exe, vigilato-service.exe), one
# "PID COMMAND-LINE" line each.
prefix_processes() { "$root/scripts/wine-processes" "$1"; }
# Their process ids alone.
prefix_process_ids() { prefix_processes "$1" | cut -d' ' -f1; }
isql() { isql-fb -q -user SYSDBA -password "$password" "127.0.0.1/$port:$database"; }
sim_state() { curl -fsS "$sim/sim/state" 2>/dev/null; }
products_arrived() { sim_state | python3 -c 'import json, sys; sys.exit(0 if json.load(sys.stdin).get("products") else 1)'; }
# Whether the simulator holds `barcode` at `price` (as the program sends it, a number).
price_arrived() {
  sim_state | python3 -c '
import json, sys
barcode, price = sys.argv[1], float(sys.argv[2])
products = json.load(sys.stdin).get("products", [])
sys.exit(0 if any(p.get("codigoBarras") == barcode and abs(float(p.get("valor", -1)) - price) < 0.0001
                  for p in products) else 1)' "$1" "$2"
}
change_price() {
  printf "update tab_item set val_preco_a = %s where cod_barra = '%s';\ncommit;\n" "$2" "$1" | isql >/dev/null
}
marked() {
  printf "set heading off;\nselect ind_notificado, val_ultimo_preco from tab_monitoramento_preco where cod_barra = '%s' and ind_app = 'AX';\n" "$1" |
    isql | tr -s ' \r' ' ' | grep -q "^ *S $2"
}

# The alias file, written by the station's tool; the database's name goes in as the station's software
# writes it, in the ANSI code page.
write_alias() {
  "$wine_run" "$target" "$bin/cortessa-encode.exe" 'C:\windows\Cortessa.ini' "$station_alias" BASE SYSDBA \
    "$password" >/dev/null
  local ini name_cp1252
  ini=$(find "$VIGILATO_WINEPREFIX/drive_c/windows" -maxdepth 1 -iname cortessa.ini)
  name_cp1252=$(printf '%s' "$1" | iconv -f UTF-8 -t CP1252)
  LC_ALL=C sed -i "s|^AliasBDE_Base=BASE\r\$|AliasBDE_Base=${name_cp1252//|/\\|}\r|" "$ini"
  LC_ALL=C grep -a -q "^AliasBDE_Base=${name_cp1252}" "$ini" || fail "alias file not written"
}

start_station() {
  : "${VIGILATO_WINEPREFIX:?names the Wine prefix of this test}"
  "$root/scripts/firebird-loopback" start "$state" free || fail "no Firebird server on loopback"
  port=$(cat "$state/port")
  sim_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sim=http://127.0.0.1:$sim_port
  "$wine_run" "$target" "$bin/abastix-sim.exe" --port "$sim_port" >"$work/sim.txt" 2>&1 &
  sim_pid=$!
  # Ended by cleanup, without the shell reporting it as killed.
  disown "$sim_pid"

  # Made through the shipped client, then moved into a folder named with accents (a file name reaches a
  # Windows program's arguments in the ANSI code page, not as UTF-8).
  local folder="$work/Posto São João"
  database="$folder/posto.fdb"
  mkdir -p "$folder"
  "$wine_run" "$target" "$bin/station-seed.exe" --password "$password" --host "$station_host" \
    --other-app-url "$sim" "127.0.0.1/$port:$work/posto.fdb" >"$work/seed.txt" 2>&1 ||
    { cat "$work/seed.txt" >&2; fail "station-seed.exe"; }
  mv "$work/posto.fdb" "$database"
  # A shop item: its price is the item's own (a fuel's may carry a nozzle's surcharge).
  item=$(printf "set heading off;\nselect first 1 cod_barra from tab_item where ind_combustivel = 'N' order by cod_barra;\n" |
    isql | tr -d ' \r' | grep -v '^$' | head -n1)
  [ -n "$item" ] || fail "no shop item in the seeded database"
  write_alias "127.0.0.1/$port:$database"
}

prepare_program() {
  mkdir -p "$work/program"
  cp "$bin/$1" "$bin/fbclient.dll" "$bin/firebird.msg" "$work/program/"
  printf '[Geral]\r\nAlias=%s\r\nHostClone=%s\r\nTipoEnvio=Combustivel e Item\r\nSubGrupo=\r\n' \
    "$station_alias" "$station_host" >"$work/program/Vigilato.ini"
}

# What an earlier program published on this station is forgotten, so the first publication checked
# next can only come from the program under test.
nothing_published_yet() {
  curl -fsS --data "" "$sim/sim/reset" >/dev/null || fail "the simulator did not forget what it received"
  printf "update tab_monitoramento_preco set ind_notificado = 'N';\ncommit;\n" | isql >/dev/null
  ! products_arrived || fail "the simulator still holds products after its reset"
}

publishes_through_restarts() {
  nothing_published_yet
  start_program
  wait_for 180 products_arrived || fail "the first publication did not reach the simulator"

  change_price "$item" 7.1234
  wait_for 120 price_arrived "$item" 7.1234 || fail "a changed price did not reach the simulator"
  wait_for 60 marked "$item" 7.1234 || fail "the published price was not marked in the monitoring table"

  "$root/scripts/firebird-loopback" stop "$state"
  network_error() {
    LC_ALL=C grep -a -q 'Unable to complete network request' "$work"/program/LOG/_Vigilato*.log 2>/dev/null
  }
  wait_for 120 network_error || fail "the stopped server's error did not reach the log as text"
  ! LC_ALL=C grep -a -q "can't format message" "$work"/program/LOG/* || fail "the client did not find its message file"
  "$root/scripts/firebird-loopback" start "$state" free || fail "the server did not start again"
  change_price "$item" 7.2345
  wait_for 180 price_arrived "$item" 7.2345 || fail "a price changed after the server's restart did not arrive"
  stop_program
}
