# Sourced by the tests that run a program under Wine with no fbclient.dll anywhere (the program alone in
# a folder of its own, none registered, none on the path): they start it, wait for its log to say why
# the database cannot be reached, end it their own way and wait for it to end in order.
#   source without_firebird_client.sh
#   start_without_client x64|x86 PROGRAM.exe ENCODER.exe ALIAS 'MORE SETTINGS LINES'
# After it the test stands in $work, the program's folder, with the program running as $pid.
wine_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/wine-run
work=$(mktemp -d)
pid=
# The folder goes even when the program is already gone (a failed kill must not end the clean-up).
cleanup() {
  set +e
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

# The alias, with its password, in the prefix's Cortessa.ini; the settings file beside the program.
start_without_client() {
  local target=$1 program=$2 encoder=$3 alias=$4 settings=$5
  cp "$program" "$work/"
  "$wine_run" "$target" "$encoder" 'C:\windows\Cortessa.ini' "$alias" 'localhost:C:\dados\posto.fdb' SYSDBA \
    segredo >/dev/null
  printf '[Geral]\r\nAlias=%s\r\n%s' "$alias" "$settings" >"$work/Vigilato.ini"
  cd "$work"
  "$wine_run" "$target" "./$(basename "$program")" >output.txt 2>&1 &
  pid=$!
}

# The message "Cliente do Firebird não encontrado", in Windows-1252 as every log line.
no_client_message=$'Cliente do Firebird n\xe3o encontrado'

# Waits up to 120 s for the monitor log to hold the message TIMES times; sets count.
wait_until_logged() {
  local times=$1
  count=0
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
    count=$(cat LOG/_Vigilato*.log 2>/dev/null | LC_ALL=C grep -a -c "$no_client_message" || true)
    [ "$count" -ge "$times" ] && return 0
    sleep 1
  done
  fail "the message was logged $count times in 120 s, not $times"
}

# Fails unless the monitor log holds each of the texts.
expect_in_log() {
  local log part
  log=$(cat LOG/_Vigilato*.log)
  for part in "$@"; do
    LC_ALL=C grep -a -q -F -- "$part" <<<"$log" || fail "the log lacks: $part"
  done
}

# The desktop shell's tally of its own objects as vigilato-resources.exe reads it from outside the
# running program: "GDI USER MADE" (the live GDI and USER objects, all made), "n/a n/a n/a" without a shell.
shell_tally() {
  local target=$1 resources=$2 program=$3
  "$wine_run" "$target" "$resources" "$program" </dev/null 2>/dev/null | tr -d '\r' |
    awk 'NR == 2 { print $(NF - 2), $(NF - 1), $NF }'
}

# Waits up to 30 s for the program to end after WHAT, with exit status 0.
expect_end_after() {
  local what=$1 status=0
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running 30 s after $what"
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status after $what"
}
