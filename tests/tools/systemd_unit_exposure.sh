#!/usr/bin/env bash
# The worker's systemd unit stays hardened: `systemd-analyze security` rates its exposure at or below a
# bound (0 is locked down, 10 fully exposed; an unhardened unit rates 8.5 or more), and the settings a
# station relies on for that stay in it. A bound, not a snapshot: a new directive that tightens the unit
# passes; one that loosens it past the bound, or drops a guard of the ones below, fails.
#   systemd_unit_exposure.sh UNIT_FILE [BOUND]
set -euo pipefail
unit=${1:?unit file}
bound=${2:-2.0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# What the daemon writes is its LOG folder and its runtime folder (the one-worker guard), nothing else;
# it runs with no capability.
for line in 'ProtectSystem=strict' 'ReadWritePaths=/opt/vigilato/LOG' 'RuntimeDirectory=vigilato' \
            'CapabilityBoundingSet=' 'NoNewPrivileges=yes' 'User=vigilato'; do
  grep -qxF "$line" "$unit" || fail "the unit has no line '$line'"
done

# The offline analysis reads the unit file alone; it needs no running systemd nor the unit's user.
cp "$unit" "$work/vigilato-headless.service"
output=$(cd "$work" && systemd-analyze security --offline=true ./vigilato-headless.service 2>&1) ||
  fail "systemd-analyze security failed: $output"
score=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$output")
[ -n "$score" ] || fail "no exposure level in: $output"
awk -v score="$score" -v bound="$bound" 'BEGIN { exit !(score <= bound) }' ||
  fail "exposure $score is above $bound: $(grep '✗' <<<"$output")"
echo "the unit's exposure is $score (bound $bound)"
