#!/usr/bin/env bash
# The worker's systemd unit passes `systemd-analyze verify` without a single complaint: it exits 0 on
# mistakes it ignores (an unknown key, a misspelt section), so any line it prints fails the test. The
# unit names the installed program (/opt/vigilato); here it names the one the build made, which the
# check needs to exist.
#   systemd_unit_verifies.sh UNIT_FILE PROGRAM
set -euo pipefail
unit=${1:?unit file}
program=${2:?program}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# What the unit must be: a notifying service with its watchdog, restarted on failure (a held guard is
# waited for, never a reason to stay down), reloaded by SIGHUP through the program, which waits for the
# reload's end, and stopped within seconds.
for line in 'Type=notify' 'Restart=on-failure' 'ExecReload=/opt/vigilato/vigilato-headless --reload $MAINPID' \
            'ExecStart=/opt/vigilato/vigilato-headless'; do
  grep -qxF "$line" "$unit" || fail "the unit has no line '$line'"
done
grep -qE '^WatchdogSec=[1-9]' "$unit" || fail "the unit sets no watchdog"
grep -q '^RestartPreventExitStatus=' "$unit" && fail "the unit keeps the daemon down after some exit"
stop=$(sed -n 's/^TimeoutStopSec=\([0-9]*\)$/\1/p' "$unit")
[ -n "$stop" ] && [ "$stop" -ge 5 ] && [ "$stop" -le 30 ] || fail "TimeoutStopSec is not a bound of seconds: '$stop'"

sed -e "s|^ExecStart=/opt/vigilato/vigilato-headless\$|ExecStart=$program|" \
    -e "s|^ExecReload=/opt/vigilato/vigilato-headless |ExecReload=$program |" "$unit" >"$work/vigilato-headless.service"
set +e
output=$(cd "$work" && systemd-analyze verify ./vigilato-headless.service 2>&1)
status=$?
set -e
[ "$status" -eq 0 ] || fail "systemd-analyze verify exited with $status: $output"
[ -z "$output" ] || fail "systemd-analyze verify complained: $output"
echo "the unit verifies cleanly"
