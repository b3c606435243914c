#!/usr/bin/env bash
# A private loopback server's state folder holds no link out of it. Tests under Wine remove such folders,
# and Wine follows a link to a folder and deletes a linked file's target, so one link into the installed
# Firebird root is enough for a test's clean-up to delete the system's files.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/vigilato-root-links.XXXXXX")
trap '"$source_dir/scripts/firebird-loopback" stop "$state"; rm -rf "$state"' EXIT
"$source_dir/scripts/firebird-loopback" start "$state" free
links=$(find "$state" -type l)
if [[ -n $links ]]; then
  echo "links in the private server's state folder:" >&2
  echo "$links" >&2
  exit 1
fi
echo "no links in $state"
