#!/usr/bin/env bash
# The station installer with its service option, under Wine, in a fresh Wine prefix of its own (a copy of
# the one booted for the installer's tests) with a station on a Firebird server on loopback and the
# price-service simulator (station_on_firebird_server.sh), the installer built from the delivered script:
# - a silent install with /SERVICE puts what the service runs (vigilato-service.exe, the Firebird client
#   and its message file) and the uninstaller in C:\Program Files\Vigilato, none of it in the installation
#   folder (the station's data), and registers the service "Vigilato" (automatic, delayed start,
#   LocalService, its description, its one privilege and its own SID; what Wine's service manager says of
#   it, through the tests' control program) with its program there and the data folder on its command line;
#   the rights the installer set on the program folder, LOG and Status are the ones asked for (its log;
#   Wine keeps none to read back); the all-users Startup shortcut; the service publishes the
#   first list and a changed price with no desktop program running, logs into the data folder's LOG, and
#   nothing its process maps (its program, every DLL) lies in the data folder;
# - a reboot (the prefix's wineserver ended, the price changed meanwhile, the prefix booted again with
#   wineboot, no desktop program started) starts the service, which publishes the change;
# - a log-off: the desktop program started as at log-on ends with the session, the service publishes on
#   (the simulator is the prefix's ordinary process kept alive, as a station keeps the machine up);
# - a stop while the price service holds a request: the request is cut short and its price not marked;
# - an upgrade with the service running stops it, replaces its program, starts it again;
# - the uninstall (the program folder's) removes the service and the program folder and keeps
#   Vigilato.ini and LOG;
# - in another copy of the prefix, the option checked on the directory page (installer-pages.exe) installs
#   and starts the service as /SERVICE does.
#   installer_with_service.sh VERSION installer.nsi README.md BASE_PREFIX service-control.exe
#       installer-pages.exe vigilato.exe vigilato-service.exe cortessa-encode.exe abastix-sim.exe
#       installer-helper.exe fbclient.dll ...
# vigilato.exe's folder (the build's bin folder) also holds station-seed.exe, which makes the station.
set -euo pipefail
version=$1
script=$(realpath "$2")
readme=$(realpath "$3")
base=$(realpath "$4")
control_program=$(realpath "$5")
installer_pages=$(realpath "$6")
shift 6
target=x64
bin=$(dirname "$(realpath "$1")")
source "$(dirname "$0")/station_on_firebird_server.sh"
source "$(dirname "$0")/installer_test_support.sh"

export VIGILATO_WINEPREFIX=$work/prefix
copy_prefix "$VIGILATO_WINEPREFIX"
install=$VIGILATO_WINEPREFIX/drive_c/Posto/Vigilato
folder='C:\Posto\Vigilato'
program_folder='C:\Program Files\Vigilato'
programs=$VIGILATO_WINEPREFIX/drive_c/Program\ Files/Vigilato
# NT SERVICE\Vigilato: S-1-5-80 and the SHA-1 of the name in capitals (UTF-16LE), as Windows makes it.
service_sid=$(python3 -c 'import hashlib, struct; d = hashlib.sha1("VIGILATO".encode("utf-16-le")).digest(); print("S-1-5-80-" + "-".join(str(x) for x in struct.unpack("<5I", d)))')
fail() {
  echo "FAILED: $*" >&2
  echo "--- installation folder" >&2
  ls -laR "$install" >&2 || true
  echo "--- program folder" >&2
  ls -laR "$programs" >&2 || true
  echo "--- installer's log" >&2
  iconv -f UTF-16LE -t UTF-8 "$install/Instalador.log" >&2 || true
  echo "--- monitor log" >&2
  LC_ALL=C cat "$install"/LOG/* >&2 || true
  exit 1
}
control() { "$wine_run" x64 "$control_program" Vigilato "$@" 2>&1 | tr -d '\r'; }
logged() { LC_ALL=C grep -a -q -F "$(printf '%s' "$1" | iconv -f UTF-8 -t CP1252)" "$install"/LOG/_Vigilato*.log 2>/dev/null; }
# The processes of this test's prefix running PROGRAM (vigilato.exe, vigilato-service.exe).
running() { prefix_process_ids "$1"; }
no_desktop_program() { [ -z "$(running vigilato.exe)" ]; }
requests_seen() { sim_state | python3 -c 'import json, sys; print(sum(json.load(sys.stdin).get("requestCounts", {}).values()))'; }
set_sim_faults() {
  curl -fsS -H 'Content-Type: application/json' --data "$1" "$sim/sim/faults" >/dev/null ||
    fail "the simulator did not take the faults $1"
}
start_simulator() {
  "$wine_run" "$target" "$bin/abastix-sim.exe" --port "$sim_port" >>"$work/sim.txt" 2>&1 &
  sim_pid=$!
  disown "$sim_pid"
  wait_for 60 sim_state >/dev/null || fail "the simulator did not start again"
}

mkdir -p "$work/programs"
cp "$@" "$work/programs/"
cp "$(dirname "$1")"/installer-* "$work/programs/"
installer=$work/Vigilato-Setup-$version.exe
build_installer "$installer"

# Wine starts a delayed automatic service AutoStartDelay milliseconds after the boot (two minutes unless
# told).
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 reg add 'HKLM\System\CurrentControlSet\Control' \
  /v AutoStartDelay /t REG_DWORD /d 3000 /f >/dev/null 2>&1 || fail "AutoStartDelay not set"

# The station, and the technician's settings in the folder before the installation (it keeps them).
start_station
mkdir -p "$install"
printf '[Geral]\r\nAlias=%s\r\nHostClone=%s\r\nTipoEnvio=Combustivel e Item\r\n' "$station_alias" "$station_host" \
  >"$install/Vigilato.ini"
cp "$install/Vigilato.ini" "$work/settings.ini"
nothing_published_yet

status=0
"$wine_run" x64 "$installer" /S /SERVICE "/D=$folder" </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the silent install with /SERVICE ended with $status"
# What the service runs lies in the program folder, none of it in the data folder (users write there).
for file in vigilato-service.exe fbclient.dll firebird.msg; do
  cmp -s "$bin/$file" "$programs/$file" || fail "$file was not installed in the program folder"
done
[ -f "$programs/Desinstalar.exe" ] || fail "the uninstaller is not in the program folder"
for file in vigilato-service.exe Desinstalar.exe; do
  [ ! -e "$install/$file" ] || fail "$file lies in the data folder, which users write"
done
[ -f "$install/vigilato.exe" ] || fail "vigilato.exe was not installed"
control wait running 60 >/dev/null || fail "the installed service is not running: $(control state)"

# What Wine's service manager says of the registration (the rest only a station shows: README).
control config >"$work/config.txt"
cat "$work/config.txt"
for expected in 'start: auto' 'account: NT AUTHORITY\LocalService' \
  "program: \"$program_folder\\vigilato-service.exe\" /DADOS=\"$folder\""; do
  grep -q -x -F "$expected" "$work/config.txt" || fail "the service's configuration lacks '$expected'"
done
reg_query 'HKLM\System\CurrentControlSet\Services\Vigilato' | grep -q -x -F \
  "    ImagePath    REG_EXPAND_SZ    \"$program_folder\\vigilato-service.exe\" /DADOS=\"$folder\"" ||
  reg_query 'HKLM\System\CurrentControlSet\Services\Vigilato' | grep -q -x -F \
    "    ImagePath    REG_SZ    \"$program_folder\\vigilato-service.exe\" /DADOS=\"$folder\"" ||
  fail "the service's registered image is not the program folder's with the data folder"
# The one privilege it keeps and its own SID: as the manager says, or where Windows keeps them (the
# service's key), where Wine's manager does not take them.
service_key=$(reg_query 'HKLM\System\CurrentControlSet\Services\Vigilato')
grep -q -x -F 'privileges: SeChangeNotifyPrivilege' "$work/config.txt" ||
  grep -q -x -F '    RequiredPrivileges    REG_MULTI_SZ    SeChangeNotifyPrivilege' <<<"$service_key" ||
  fail "the service does not keep SeChangeNotifyPrivilege alone"
grep -q -x -F 'sid-type: unrestricted' "$work/config.txt" ||
  grep -q -x -F '    ServiceSidType    REG_DWORD    0x1' <<<"$service_key" ||
  fail "the service has no SID of its own"
# The rights the installer set on the folders, as its log tells them (the helper reads them back to check
# them on Windows; Wine keeps none, and the log says so).
installer_log=$(iconv -f UTF-16LE -t UTF-8 "$install/Instalador.log" | tr -d '\r')
expect_rights() {
  grep -F "$1" <<<"$installer_log" | grep -q -F ": $2" || fail "the rights set on $1 are not '$2'"
}
expect_rights "pasta do programa do serviço: $program_folder" "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;$service_sid)"
expect_rights "$folder\LOG" "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ab;;;$service_sid)(A;OIIO;0x1301bf;;;$service_sid)(A;;0x1200ab;;;BU)(A;OIIO;0x1301bf;;;BU)"
expect_rights "$folder\Status" "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;$service_sid)(A;OICI;0x1200a9;;;BU)"
grep -q -F "o serviço lê a pasta $folder (só a pasta)" <<<"$installer_log" || fail "the service was not let read the data folder"
grep -q '^description: Monitora as alterações de preço' "$work/config.txt" || fail "the service has no description"
# Wine's manager takes the delayed start only from the service's key, as Windows keeps it there.
reg_query 'HKLM\System\CurrentControlSet\Services\Vigilato' | grep -q 'DelayedAutoStart *REG_DWORD *0x1$' ||
  fail "the service's start is not delayed"
[ -d "$install/Status" ] && [ -d "$install/LOG" ] || fail "no Status or LOG folder for the service"
all_users_startup=$(find "$VIGILATO_WINEPREFIX/drive_c" -ipath '*/ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp/Vigilato.lnk' | head -n 1)
[ -n "$all_users_startup" ] || fail "no Startup shortcut for all users"
strings -el "$all_users_startup" | grep -q -x -F "$folder\\vigilato.exe" || fail "the Startup shortcut does not start vigilato.exe"
reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vigilato' | grep -q "DisplayVersion *REG_SZ *$version\$" ||
  fail "no uninstall entry for the machine"

# With nobody's program running: the first list and a changed price, marked.
wait_for 180 products_arrived || fail "the service published nothing"
no_desktop_program || fail "a desktop program runs after a silent install"
change_price "$item" 7.1234
wait_for 120 price_arrived "$item" 7.1234 || fail "the service did not publish a changed price"
wait_for 60 marked "$item" 7.1234 || fail "the published price was not marked"
service_pid=$(running vigilato-service.exe)
[ -n "$service_pid" ] || fail "no vigilato-service.exe process"
# Wine maps every program and DLL a process loads from its file: none of the service's lies in the data
# folder, and its program and Firebird client are the program folder's.
mapped=$(awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' "/proc/$service_pid/maps" | sort -u)
grep -i -E '\.(exe|dll)$' <<<"$mapped" | grep -F "$install/" && fail "the service maps code from the data folder"
grep -q -x -F "$programs/vigilato-service.exe" <<<"$mapped" || fail "the service's process does not run the program folder's program"
grep -q -x -F "$programs/fbclient.dll" <<<"$mapped" || fail "the service did not load the program folder's Firebird client"
# Its logs go to the data folder's LOG, its working folder; nothing is written beside its program.
compgen -G "$install/LOG/_Vigilato*.log" >/dev/null || fail "the service wrote no log into the data folder's LOG"
[ ! -e "$programs/LOG" ] && [ ! -e "$programs/STATUS" ] || fail "the service wrote into its program folder"

# A reboot: everything of the prefix ends, the price changes meanwhile, the prefix boots again.
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
sim_pid=
change_price "$item" 7.2345
start_simulator
WINEPREFIX=$VIGILATO_WINEPREFIX WINEDEBUG=-all /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 ||
  fail "the prefix did not boot again"
wait_for 180 price_arrived "$item" 7.2345 || fail "after the reboot the service did not publish the change made while it was down"
no_desktop_program || fail "a desktop program runs after the reboot"

# A log-off: the desktop program, started as at log-on, ends with the session; the service goes on.
(cd "$work" && "$wine_run" x64 start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp\Vigilato.lnk' \
  </dev/null >"$work/desktop.txt" 2>&1) || fail "the desktop program did not start from the all-users Startup shortcut"
wait_for 60 eval '[ -n "$(running vigilato.exe)" ]' || fail "the desktop program is not running"
# Wine's end of the session only asks the windows there are: a program still starting (on a loaded machine
# it may not have made its window yet) is asked again, as Windows would end it with the session anyway.
end_session_ended_desktop() {
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 wineboot --end-session </dev/null >/dev/null 2>&1 || true
  wait_for 30 no_desktop_program
}
end_session_ended_desktop || end_session_ended_desktop || end_session_ended_desktop ||
  fail "the desktop program did not end with the session"
[ "$(control state)" = running ] || fail "the service did not outlive the log-off: $(control state)"
change_price "$item" 7.3456
wait_for 120 price_arrived "$item" 7.3456 || fail "after the log-off the service did not publish"

# A stop while the price service holds a request (for minutes, then it would accept it): the stop cuts
# the request short, as the end of a log-off does, rather than wait for the answer, and the price that was
# never accepted is not marked; started again, the service publishes and marks the change.
wait_for 60 marked "$item" 7.3456 || fail "the price published before the stop was not marked"
set_sim_faults '{"delayMs": 600000}'
before=$(requests_seen)
change_price "$item" 7.4567
wait_for 120 eval '[ "$(requests_seen)" -gt "$before" ]' || fail "the service sent no request for the change"
control stop >/dev/null || fail "STOP was refused"
control wait stopped 90 >/dev/null ||
  fail "the service waited on the request in flight instead of stopping: $(control state)"
! marked "$item" 7.4567 || fail "a price the price service never accepted was marked"
set_sim_faults '{}'
"$wine_run" x64 sc start Vigilato >/dev/null 2>&1 || fail "the service did not start again"
wait_for 180 marked "$item" 7.4567 || fail "the refused change was not published and marked after the service started again"
price_arrived "$item" 7.4567 || fail "the change marked after the restart is not at the price service"

# An upgrade with the service running: stopped (its end logged), its files replaced, started again.
control wait running 60 >/dev/null || fail "the service is not running before the upgrade: $(control state)"
old_service_pid=$(running vigilato-service.exe)
status=0
"$wine_run" x64 "$installer" /S </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the silent upgrade ended with $status"
iconv -f UTF-16LE -t UTF-8 "$install/Instalador.log" | grep -q -F 'Serviço do Windows: serviço Vigilato parado' ||
  fail "the upgrade did not say it stopped the service"
! kill -0 "$old_service_pid" 2>/dev/null || fail "the service's process of before the upgrade still runs"
control wait running 60 >/dev/null || fail "the service did not run again after the upgrade: $(control state)"
cmp -s "$work/settings.ini" "$install/Vigilato.ini" || fail "the upgrade changed Vigilato.ini"
change_price "$item" 7.5678
wait_for 120 price_arrived "$item" 7.5678 || fail "the service did not publish after the upgrade"

# The uninstall: the service stopped and gone, the settings and the logs kept.
"$wine_run" x64 "$programs/Desinstalar.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstall failed"
missing() { [ ! -e "$1" ]; }
wait_for 60 missing "$programs/Desinstalar.exe" || fail "the uninstaller did not remove itself"
wait_for 60 missing "$programs" || fail "the uninstall left the program folder"
service_gone() {
  local status=0
  control state >/dev/null || status=$?
  [ "$status" -eq 3 ]
}
wait_for 60 service_gone || fail "the uninstall left the service: $(control state)"
[ -z "$(running vigilato-service.exe)" ] || fail "the service's process runs after the uninstall"
for file in vigilato.exe vigilato-service.exe Status; do
  [ ! -e "$install/$file" ] || fail "the uninstall left $file"
done
[ ! -e "$all_users_startup" ] || fail "the uninstall left the all-users Startup shortcut"
cmp -s "$work/settings.ini" "$install/Vigilato.ini" || fail "the uninstall removed or changed Vigilato.ini"
logged "Serviço parado: monitor encerrado" || fail "the uninstall removed the logs, or the service's end was not logged"

# Through the pages, in another copy of the booted prefix: the option checked installs the service.
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
sim_pid=
export VIGILATO_WINEPREFIX=$work/prefix-pages
copy_prefix "$VIGILATO_WINEPREFIX"
status=0
"$wine_run" x64 "$installer_pages" --service "Z:${installer//\//\\}" </dev/null >"$work/pages-output.txt" 2>&1 || status=$?
tr -d '\r' <"$work/pages-output.txt"
[ "$status" -eq 0 ] || fail "the install through the pages with the service option ended with $status"
grep -q -x -F 'service option: Monitorar também sem usuário conectado (serviço do Windows) (checked)' \
  <(tr -d '\r' <"$work/pages-output.txt") || fail "the directory page does not offer the service option"
install=$VIGILATO_WINEPREFIX/drive_c/Vigilato
[ -f "$VIGILATO_WINEPREFIX/drive_c/Program Files/Vigilato/vigilato-service.exe" ] ||
  fail "the option checked on the page did not install vigilato-service.exe in the program folder"
control config | grep -q -x -F 'program: "C:\Program Files\Vigilato\vigilato-service.exe" /DADOS="C:\Vigilato"' ||
  fail "the option checked on the page did not register the service"
# (Wine ends the prefix's services with its last ordinary process, the installer: its log says it started.)
iconv -f UTF-16LE -t UTF-8 "$install/Instalador.log" | grep -q -x -F $'Serviço do Windows: serviço Vigilato iniciado\r' ||
  fail "the installation through the pages did not start the service"
echo "installed with /SERVICE: the service published with nobody logged on, after a reboot and a log-off, marked nothing unaccepted when stopped, was upgraded and uninstalled keeping the settings and logs; the option checked on the pages installed it too"
