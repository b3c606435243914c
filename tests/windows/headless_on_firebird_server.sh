#!/usr/bin/env bash
# Under Wine, vigilato-headless.exe with the Firebird client the build ships beside it, against a station
# database on a Firebird server on loopback and the price-service simulator (station_on_firebird_server.sh):
# the database in a folder named with accents, FIREBIRD naming an older installation's root; the first
# publication, a changed price published and marked, the stopped server's error logged as text, a change
# after its restart published; Ctrl+C ends it in order.
#   VIGILATO_WINEPREFIX=PREFIX headless_on_firebird_server.sh x64|x86 BIN_DIR
# BIN_DIR holds vigilato-headless.exe, cortessa-encode.exe, station-seed.exe, abastix-sim.exe and the client;
# PREFIX is a Wine prefix of the test's own (its alias file), whose wineserver ends with the test.
set -euo pipefail
target=$1
bin=$2
source "$(dirname "$0")/station_on_firebird_server.sh"

start_program() {
  (cd "$work/program" && FIREBIRD=$older_firebird_root exec "$wine_run" "$target" ./vigilato-headless.exe) \
    >>"$work/program/output.txt" 2>&1 &
  program_pid=$!
}
stop_program() {
  kill -INT "$program_pid"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=
  [ "$status" -eq 0 ] || fail "vigilato-headless.exe ended with status $status on Ctrl+C"
}

start_station
prepare_program vigilato-headless.exe
publishes_through_restarts
echo "published through the shipped client: the first publication, a change (marked), and a change after the server's restart"
