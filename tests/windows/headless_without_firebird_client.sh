#!/usr/bin/env bash
# Under Wine, with no fbclient.dll anywhere: vigilato-headless.exe writes why the database cannot be
# reached to the monitor log (LOG under its working folder), stays up and tries again after its
# failure back-off, and on Ctrl+C (Wine turns SIGINT into the console's CTRL_C_EVENT) ends in order with
# exit status 0. It has no shell: vigilato-resources.exe says so rather than give a tally.
#   headless_without_firebird_client.sh x64|x86 vigilato-headless.exe cortessa-encode.exe vigilato-resources.exe
set -euo pipefail
target=$1
source "$(dirname "$0")/without_firebird_client.sh"

start_without_client "$target" "$2" "$3" "VIGILATO_SEM_CLIENTE_$target" ''

# The message from both steps of a cycle, and again from a later cycle after the back-off.
wait_until_logged 4
expect_in_log "Erro MonitorarPrecos: $no_client_message" "Erro EnviaAtualizacoes: $no_client_message" \
  'fbclient.dll do Firebird 3 ou posterior' "ao lado do programa, Z:${work//\//\\}\\fbclient.dll: n"$'\xe3'"o existe" \
  $'instala\xe7\xe3o do Firebird registrada no Windows: nenhuma' \
  $'no caminho de busca de DLLs do Windows, fbclient.dll: n\xe3o encontrado'
LC_ALL=C grep -a -q $'\r$' LOG/_Vigilato*.log || fail "log lines do not end in CR LF"
tally=$(shell_tally "$target" "$4" vigilato-headless.exe)
[ "$tally" = "n/a n/a n/a" ] || fail "the worker, which has no shell, has a shell tally: '$tally'"

kill -INT "$pid"
expect_end_after "Ctrl+C"
grep -q '^stopped' output.txt || fail "the program did not end in order"
echo "logged $count times, ended in order on Ctrl+C"
