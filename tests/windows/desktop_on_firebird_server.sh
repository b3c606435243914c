#!/usr/bin/env bash
# Under Wine on a virtual display, the desktop program against a station on a Firebird server on loopback
# and the price-service simulator, through the client it ships (station_on_firebird_server.sh):
# - the windows drawn by the shell over that station in-process (TEST_PROGRAM, the configuration dialog
#   listing the station's hosts, the main window connected with a real last publication);
# - vigilato.exe itself: the first publication, a changed price published and marked, the stopped
#   server's error logged as text, a change after its restart published; the end of the session ends it
#   in order.
#   VIGILATO_WINEPREFIX=PREFIX desktop_on_firebird_server.sh x64|x86 BIN_DIR TEST_PROGRAM.exe
# BIN_DIR holds vigilato.exe, cortessa-encode.exe, station-seed.exe, abastix-sim.exe and the client;
# PREFIX is a Wine prefix of the test's own, whose wineserver ends with the test.
set -euo pipefail
target=$1
bin=$2
test_program=$3
source "$(dirname "$0")/station_on_firebird_server.sh"

start_program() {
  (cd "$work/program" && FIREBIRD=$older_firebird_root exec "$wine_run" "$target" ./vigilato.exe) \
    >>"$work/program/output.txt" 2>&1 &
  program_pid=$!
}
# The end of the Windows session (WM_QUERYENDSESSION, WM_ENDSESSION): the program ends in order.
stop_program() {
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
  gone() { ! kill -0 "$program_pid" 2>/dev/null; }
  wait_for 30 gone || fail "vigilato.exe still runs 30 s after the session ended"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "vigilato.exe ended with status $status at the end of the session"
  LC_ALL=C grep -a -q -F $'Fim da sess\xe3o do Windows: monitor encerrado' "$work"/program/LOG/_Vigilato*.log ||
    fail "vigilato.exe did not end in order (no end line in the monitor log)"
}

start_station
# The shell's views over the station; the test program, beside its folder's build, loads the client from
# the build's bin folder (the DLL search path).
WINEPATH="Z:${bin//\//\\}" "$wine_run" "$target" "$test_program" "$station_alias" "$station_host" "$sim" ||
  fail "the views over the station on the server"

prepare_program vigilato.exe
publishes_through_restarts
echo "vigilato.exe published through the shipped client: the first publication, a change (marked), and a change after the server's restart; ended in order with the session"
