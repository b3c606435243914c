#!/usr/bin/env bash
# Under Wine: cortessa-encode.exe takes its arguments as Windows holds them (UTF-16), so a database path
# with letters outside ASCII reaches the alias file whole, in Windows-1252 as the station's tools write it.
#   cortessa_encode_arguments.sh x64|x86 cortessa-encode.exe
set -euo pipefail
target=$1
encoder=$2
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Ç, ã and € (the last only in Windows-1252, not in Latin-1).
"$wine_run" "$target" "$encoder" 'Cortessa.ini' POSTO 'C:\dados\preço_são_€.fdb' SYSDBA segredo
expected=$(printf 'AliasBDE_Base=C:\\dados\\pre\xe7o_s\xe3o_\x80.fdb')
if ! grep -aqF "$expected" Cortessa.ini; then
  echo "FAILED: the database path did not reach the alias file whole" >&2
  od -c Cortessa.ini >&2
  exit 1
fi
echo "the path reached the alias file whole"
