#!/usr/bin/env bash
# The Firebird server on loopback that the Windows test programs share for one test run (the ctest
# fixture firebird_server): a server of the run's own on a port nothing else uses, whose state folder
# the test programs are told (VIGILATO_FIREBIRD_SERVER_STATE); they read its port there.
#   firebird_server_for_tests.sh start|stop STATE_DIR
# start first ends a server an interrupted run left behind and forgets its port, so the run never
# talks to whatever took that port meanwhile.
set -euo pipefail
action=${1:?usage: firebird_server_for_tests.sh start|stop STATE_DIR}
state=${2:?usage: firebird_server_for_tests.sh start|stop STATE_DIR}
loopback=$(cd "$(dirname "$0")/../.." && pwd)/scripts/firebird-loopback
case $action in
  start)
    "$loopback" stop "$state"
    rm -f "$state/port"
    "$loopback" start "$state" free
    echo "Firebird server for the Windows tests on 127.0.0.1:$(cat "$state/port")"
    ;;
  stop) "$loopback" stop "$state" ;;
  *) echo "unknown action: $action" >&2; exit 2 ;;
esac
