#!/usr/bin/env bash
# Under Wine, in a copy of the booted installer prefix: the installer helper's folders for the service.
# Wine keeps no rights on files (it reads back rights made up from the Unix mode) and makes no junctions,
# so what is shown here is what the helper asks for and what it refuses:
# - program-folder makes the program folder and sets exactly the protected rights of the program folder,
#   with the service's own SID (computed here independently: S-1-5-80 and the SHA-1 of the name);
# - service-register sets the rights of the data folder, LOG and Status, as asked; a Status that exists
#   with another owner (under Wine every folder has the user for owner) is made afresh, its files gone;
# - a link (a symbolic link, as Wine has them) where the program folder, LOG or Status should be is
#   refused and told, exit 1, and nothing is made through it; plain-folder refuses a link for the
#   installation folder.
#   installer_helper_folders.sh BASE_PREFIX installer-helper.exe
set -euo pipefail
base=$(realpath "$1")
helper=$(realpath "$2")
wine_run=$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-run
source "$(dirname "$0")/installer_test_support.sh"
work=$(mktemp -d)
export VIGILATO_WINEPREFIX=$work/prefix
cleanup() {
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  cat "$work/report.txt" >&2 2>/dev/null || true
  exit 1
}
copy_prefix "$VIGILATO_WINEPREFIX"
drive=$VIGILATO_WINEPREFIX/drive_c
sid=$(python3 -c 'import hashlib, struct; d = hashlib.sha1("VIGILATO".encode("utf-16-le")).digest(); print("S-1-5-80-" + "-".join(str(x) for x in struct.unpack("<5I", d)))')

# Runs the helper with ARGUMENTS; its report in $work/report.txt, its exit status in $status.
helper() {
  status=0
  rm -f "$drive/report.txt"
  "$wine_run" x64 "$helper" "$@" 'C:\report.txt' >/dev/null 2>&1 || status=$?
  iconv -f UTF-16LE -t UTF-8 "$drive/report.txt" 2>/dev/null | tr -d '\r' >"$work/report.txt" || true
}
reported() { grep -q -F -- "$1" "$work/report.txt"; }

program_rights="O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;$sid)"
log_rights="O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ab;;;$sid)(A;OIIO;0x1301bf;;;$sid)(A;;0x1200ab;;;BU)(A;OIIO;0x1301bf;;;BU)"
status_rights="O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;$sid)(A;OICI;0x1200a9;;;BU)"

helper program-folder 'C:\Program Files\Vigilato'
[ "$status" -eq 0 ] || fail "program-folder ended with $status"
[ -d "$drive/Program Files/Vigilato" ] || fail "program-folder made no folder"
reported "V pasta do programa do serviço: C:\\Program Files\\Vigilato" || fail "program-folder did not say what it did"
reported ": $program_rights (não conferidas: o Wine não guarda permissões)" ||
  fail "the program folder's rights are not the ones asked for"

mkdir -p "$drive/Dados/Status"
echo "a user's status" >"$drive/Dados/Status/vigilato-service.status"
helper service-register 'C:\Program Files\Vigilato' 'C:\Dados'
[ "$status" -eq 0 ] || fail "service-register ended with $status"
reported "V registrado: \"C:\\Program Files\\Vigilato\\vigilato-service.exe\" /DADOS=\"C:\\Dados\"" ||
  fail "the service was not registered with its program in the program folder and the data folder"
reported "LOG, que só administradores removem ou renomeiam: $log_rights" || fail "LOG's rights are not the ones asked for"
reported "Status, que os usuários leem: $status_rights" || fail "Status's rights are not the ones asked for"
reported "V o serviço lê a pasta C:\\Dados (só a pasta)" || fail "the data folder was not read-only granted to the service"
[ -d "$drive/Dados/Status" ] && [ -z "$(ls -A "$drive/Dados/Status")" ] ||
  fail "the Status of another owner was not made afresh"
[ -z "$(find "$drive/Dados" -maxdepth 1 -name 'Status-*')" ] || fail "the emptied Status was renamed aside, not removed"

# Links where the folders should be: refused, said, and nothing made where they lead.
mkdir -p "$work/elsewhere"
for where in LOG Status; do
  rm -rf "${drive:?}/Dados/$where"
  ln -s "$work/elsewhere" "$drive/Dados/$where"
  helper service-register 'C:\Program Files\Vigilato' 'C:\Dados'
  [ "$status" -eq 1 ] || fail "service-register with a link for $where ended with $status"
  reported "B " || fail "no refusal reported for the link where $where should be"
  grep -F "C:\\Dados\\$where" "$work/report.txt" | grep -q -F 'por um link no caminho: recusado' ||
    fail "the link where $where should be was not refused by name"
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "something was made through the link where $where should be"
  rm "$drive/Dados/$where"
done
helper plain-folder 'C:\Dados'
[ "$status" -eq 0 ] || fail "the data folder, a folder of its own, was not taken as one"
ln -s "$drive/Dados" "$drive/Posto"
helper plain-folder 'C:\Posto'
[ "$status" -eq 1 ] && reported 'por um link no caminho: recusado' || fail "a link for the installation folder was not refused"
rm -rf "$drive/Program Files/Vigilato"
ln -s "$work/elsewhere" "$drive/Program Files/Vigilato"
helper program-folder 'C:\Program Files\Vigilato'
[ "$status" -eq 1 ] && reported 'por um link no caminho: recusado' || fail "a link for the program folder was not refused"
echo "the helper asked for the program folder's, LOG's and Status's rights, made a foreign Status afresh and refused links in their places"
