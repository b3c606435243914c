#!/usr/bin/env bash
# Under Wine on a virtual display, with no fbclient.dll anywhere: vigilato.exe, with a settings file and
# an alias file, comes up (its windows exist), logs why the database cannot be reached, keeps trying
# after its failure back-off, and when the session ends (wineboot --end-session sends
# WM_QUERYENDSESSION and WM_ENDSESSION) ends in order with exit status 0.
#   desktop_without_firebird_client.sh x64|x86 vigilato.exe cortessa-encode.exe
set -euo pipefail
target=$1
program=$2
encoder=$3
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run
export VIGILATO_WINEPREFIX=${VIGILATO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/vigilato/wine}

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
  # The prefix's desktop belongs to this run's virtual display: the next run starts a session of its own.
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- program output" >&2
  cat "$work/output.txt" >&2 || true
  echo "--- monitor log" >&2
  cat "$work"/LOG/* >&2 || true
  exit 1
}

cp "$program" "$work/"
alias=VIGILATO_DESKTOP_$target
"$wine_run" "$target" "$encoder" 'C:\windows\Cortessa.ini' "$alias" 'localhost:C:\dados\posto.fdb' SYSDBA segredo \
  >/dev/null
printf '[Geral]\r\nAlias=%s\r\nHostClone=CAIXA1\r\nTipoEnvio=Combustivel\r\n' "$alias" >"$work/Vigilato.ini"

cd "$work"
"$wine_run" "$target" ./vigilato.exe >output.txt 2>&1 &
pid=$!

message=$'Cliente do Firebird n\xe3o encontrado'
count=0
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  count=$(cat LOG/_Vigilato*.log 2>/dev/null | LC_ALL=C grep -a -c "$message" || true)
  [ "$count" -ge 5 ] && break
  sleep 1
done
[ "$count" -ge 5 ] || fail "the message was logged $count times in 120 s"
log=$(cat LOG/_Vigilato*.log)
for part in "Erro DMConectar: $message" "Erro MonitorarPrecos: $message" "Erro EnviaAtualizacoes: $message"; do
  LC_ALL=C grep -a -q -F -- "$part" <<<"$log" || fail "the log lacks: $part"
done

WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
status=0
for _ in $(seq 1 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
kill -0 "$pid" 2>/dev/null && fail "still running 30 s after the session ended"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after the session ended"
LC_ALL=C grep -a -q -F $'Fim da sess\xe3o do Windows: monitor encerrado' LOG/_Vigilato*.log ||
  fail "the program did not end in order (no end line in the monitor log)"
echo "logged $count times, ended in order when the session ended"
