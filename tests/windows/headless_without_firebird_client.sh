#!/usr/bin/env bash
# Under Wine, with no fbclient.dll anywhere: vigilato-headless.exe writes why the database cannot be
# reached to the monitor log (LOG under its working folder), stays up and tries again after its
# failure back-off, and on Ctrl+C (Wine turns SIGINT into the console's CTRL_C_EVENT) ends in order with
# exit status 0.
#   headless_without_firebird_client.sh x64|x86 vigilato-headless.exe cortessa-encode.exe
set -euo pipefail
target=$1
headless=$2
encoder=$3
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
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

# The program alone in a folder of its own: no fbclient.dll beside it, none registered, none on the path.
cp "$headless" "$work/"
alias=VIGILATO_SEM_CLIENTE_$target
"$wine_run" "$target" "$encoder" 'C:\windows\Cortessa.ini' "$alias" 'localhost:C:\dados\posto.fdb' SYSDBA segredo \
  >/dev/null
printf '[Geral]\r\nAlias=%s\r\n' "$alias" >"$work/Vigilato.ini"

cd "$work"
"$wine_run" "$target" ./vigilato-headless.exe >output.txt 2>&1 &
pid=$!

# The message, in Windows-1252 as every log line, from both steps of a cycle, and again from a later
# cycle after the back-off.
message=$'Cliente do Firebird n\xe3o encontrado'
count=0
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
  count=$(cat LOG/_Vigilato*.log 2>/dev/null | LC_ALL=C grep -a -c "$message" || true)
  [ "$count" -ge 4 ] && break
  sleep 1
done
[ "$count" -ge 4 ] || fail "the message was logged $count times in 120 s, not at least twice per step"
log=$(cat LOG/_Vigilato*.log)
for part in "Erro MonitorarPrecos: $message" "Erro EnviaAtualizacoes: $message" \
  'fbclient.dll do Firebird 3 ou posterior' "ao lado do programa, Z:${work//\//\\}\\fbclient.dll: n"$'\xe3'"o existe" \
  $'instala\xe7\xe3o do Firebird registrada no Windows: nenhuma' \
  $'no caminho de busca de DLLs do Windows, fbclient.dll: n\xe3o encontrado'; do
  LC_ALL=C grep -a -q -F -- "$part" <<<"$log" || fail "the log lacks: $part"
done
LC_ALL=C grep -a -q $'\r$' <<<"$log" || fail "log lines do not end in CR LF"

kill -INT "$pid"
status=0
for _ in $(seq 1 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
kill -0 "$pid" 2>/dev/null && fail "still running 30 s after Ctrl+C"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after Ctrl+C"
grep -q '^stopped' output.txt || fail "the program did not end in order"
echo "logged $count times, ended in order on Ctrl+C"
