#!/usr/bin/env bash
# Under Wine, vigilato-headless.exe with the Firebird client the build ships beside it, against a station
# database on a Firebird server on loopback and the price-service simulator:
# - the database lies in a folder named with accents and the alias names it with the host (UTF-8 name);
# - the station's environment names an older Firebird's root (FIREBIRD): the client still reads its
#   message file from beside itself, so the server's errors reach the log as text;
# - the first publication reaches the simulator; a price changed while it runs reaches it too and is
#   marked in the monitoring table; the server stopped and started again, a later change arrives too.
# The station database is made by station-seed.exe through the same client. (A name without a host is
# not tried: the client's loopback asks a local Windows server over shared memory first, and gives up
# when none answers, as under Wine with a Linux server.)
#   VIGILATO_WINEPREFIX=PREFIX headless_on_firebird_server.sh x64|x86 BIN_DIR
# BIN_DIR holds vigilato-headless.exe, cortessa-encode.exe, station-seed.exe, abastix-sim.exe and the client;
# PREFIX is a Wine prefix of the test's own (its alias file), whose wineserver ends with the test.
set -euo pipefail
target=$1
bin=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$root/scripts/wine-run
: "${VIGILATO_WINEPREFIX:?names the Wine prefix of this test}"
password=$(sed -n 's/^ISC_PASSWORD="\(.*\)"$/\1/p' /etc/firebird/3.0/SYSDBA.password)

work=$(mktemp -d)
state=$work/firebird
program_pid=
sim_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill -KILL "$sim_pid" 2>/dev/null
  "$root/scripts/firebird-loopback" stop "$state" >/dev/null 2>&1
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null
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
source "$(dirname "$0")/wait_for.sh"

"$root/scripts/firebird-loopback" start "$state" free || fail "no Firebird server on loopback"
port=$(cat "$state/port")
sim_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sim=http://127.0.0.1:$sim_port

# The station database, made through the shipped client, then moved into a folder named with accents
# (a file name reaches a Windows program's arguments in the ANSI code page, not as UTF-8).
folder="$work/Posto São João"
database="$folder/posto.fdb"
mkdir -p "$folder"
"$wine_run" "$target" "$bin/station-seed.exe" --password "$password" --host CAIXA01 --other-app-url "$sim" \
  "127.0.0.1/$port:$work/posto.fdb" >"$work/seed.txt" 2>&1 || { cat "$work/seed.txt" >&2; fail "station-seed.exe"; }
mv "$work/posto.fdb" "$database"

isql() { isql-fb -q -user SYSDBA -password "$password" "127.0.0.1/$port:$database"; }
# A shop item: its price is the item's own (a fuel's may carry a nozzle's surcharge).
item=$(printf "set heading off;\nselect first 1 cod_barra from tab_item where ind_combustivel = 'N' order by cod_barra;\n" |
  isql | tr -d ' \r' | grep -v '^$' | head -n1)
[ -n "$item" ] || fail "no shop item in the seeded database"

# The program alone in a folder with the client it ships, as the installer lays it out.
mkdir -p "$work/program" "$work/windows"
cp "$bin/vigilato-headless.exe" "$bin/fbclient.dll" "$bin/firebird.msg" "$work/program/"
# The alias file, written by the station's tool; the database's name goes in as the station's
# software writes it, in the ANSI code page.
write_alias() {
  "$wine_run" "$target" "$bin/cortessa-encode.exe" 'C:\windows\Cortessa.ini' VIGILATO_SERVIDOR BASE SYSDBA \
    "$password" >/dev/null
  local ini
  ini=$(find "$VIGILATO_WINEPREFIX/drive_c/windows" -maxdepth 1 -iname cortessa.ini)
  local name_cp1252
  name_cp1252=$(printf '%s' "$1" | iconv -f UTF-8 -t CP1252)
  LC_ALL=C sed -i "s|^AliasBDE_Base=BASE\r\$|AliasBDE_Base=${name_cp1252//|/\\|}\r|" "$ini"
  LC_ALL=C grep -a -q "^AliasBDE_Base=${name_cp1252}" "$ini" || fail "alias file not written"
}
printf '[Geral]\r\nAlias=VIGILATO_SERVIDOR\r\nHostClone=CAIXA01\r\nTipoEnvio=Combustivel e Item\r\nSubGrupo=\r\n' \
  >"$work/program/Vigilato.ini"

"$wine_run" "$target" "$bin/abastix-sim.exe" --port "$sim_port" >"$work/sim.txt" 2>&1 &
sim_pid=$!

start_program() {
  (cd "$work/program" && FIREBIRD='C:\Arquivos de Programas\Firebird\Firebird_2_5' \
    exec "$wine_run" "$target" ./vigilato-headless.exe) >>"$work/program/output.txt" 2>&1 &
  program_pid=$!
}
stop_program() {
  kill -INT "$program_pid"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "vigilato-headless.exe ended with status $status on Ctrl+C"
}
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

write_alias "127.0.0.1/$port:$database"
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
echo "published through the shipped client: the first publication, a change (marked), and a change after the server's restart"
