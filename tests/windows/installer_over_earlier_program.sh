#!/usr/bin/env bash
# The station installer installed silently where a station already runs a program named vigilato.exe (a
# stand-in of the tests' own: it stays running with a hidden window and writes nothing), as a technician
# replacing a station's program meets it. A table of starting stations, each in a copy of one booted Wine
# prefix; in each the earlier program's folder holds its Vigilato.ini (naming a station on a Firebird server
# on loopback), a LOG folder and a file Vigilato does not ship, and the station starts another program at
# log-on (a Run value and a Startup shortcut for outro.exe) that must stay as it is. The earlier program
# runs when the installer starts (started in its folder, as its entry would); after the install the
# prefix's session is ended and begun again, as a log-off and log-on (Wine's boot of a session starts the
# Run values and the Startup shortcuts), and then:
#   - the installer's exit code and log (Instalador.log) say the folder, the settings kept, what it ended
#     and removed;
#   - the programs are in the earlier folder (or the one /D= named), Vigilato.ini, the logs and the file
#     Vigilato does not ship are unchanged, the earlier program was ended in order;
#   - exactly one start-up entry starts a vigilato.exe, the installer's shortcut to the installed one,
#     and outro.exe's entries are untouched;
#   - at log-on one vigilato.exe runs, the installed one, and publishes to the price-service simulator
#     without its configuration dialog opening.
# One station is installed through the installer's pages (installer-pages.exe clicks through them): the
# directory page proposes the earlier program's folder and says why, the finish page says what was done.
# A folder that cannot be written (read-only, as Program Files is to a station's user) stops the
# installer before it changes anything, with exit code 3.
# VIGILATO_INSTALLER_CASES names the cases to run (blank-separated; all when unset), so that parts of the
# table run side by side as tests of their own, each with its station.
#   installer_over_earlier_program.sh VERSION installer.nsi README.md BASE_PREFIX earlier/vigilato.exe
#                                     make-shortcut.exe installer-pages.exe vigilato.exe installer-helper.exe
#                                     cortessa-encode.exe abastix-sim.exe fbclient.dll firebird.msg LICENCE...
set -euo pipefail
version=$1
script=$(realpath "$2")
readme=$(realpath "$3")
base=$(realpath "$4")
earlier=$(realpath "$5")
make_shortcut=$(realpath "$6")
installer_pages=$(realpath "$7")
shift 7
target=x64
bin=$(dirname "$(realpath "$1")")
source "$(dirname "$0")/station_on_firebird_server.sh"
source "$(dirname "$0")/installer_test_support.sh"

read_only_mount=
mounts_gone() { [ -z "$read_only_mount" ] || ! mountpoint -q "$read_only_mount"; }
end_test() {
  set +e
  [ -z "$read_only_mount" ] || umount "$read_only_mount" 2>/dev/null || true
  # The station's prefix and each case's have a wineserver of their own; cleanup ends the last one named.
  local prefix
  for prefix in "$work"/station "$work"/station-base "$work"/case-*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null
  done
  wait_for 10 mounts_gone
  cleanup
}
trap end_test EXIT

case_name=
windows_folder=
fail() {
  echo "FAILED ($case_name): $*" >&2
  echo "--- installer's log" >&2
  iconv -f UTF-16 -t UTF-8 "$windows_folder/Instalador.log" >&2 2>/dev/null ||
    find "$VIGILATO_WINEPREFIX/drive_c/users" -name Vigilato-Instalador.log -exec iconv -f UTF-16 -t UTF-8 {} \; >&2 ||
    true
  echo "--- start-up entries" >&2
  start_up_entries >&2 || true
  echo "--- folder" >&2
  ls -laR "$windows_folder" >&2 || true
  exit 1
}

mkdir -p "$work/programs"
cp "$@" "$work/programs/"
cp "$(dirname "$1")"/installer-* "$work/programs/"
installer=$work/Vigilato-Setup-$version.exe
build_installer "$installer"

# The station: the server, the simulator and the alias file, in a prefix of their own.
export VIGILATO_WINEPREFIX=$work/station
copy_prefix "$VIGILATO_WINEPREFIX"
start_station

# C:\PATH in the prefix, as a Linux path.
linux_path() {
  local path=${1#C:\\}
  echo "$VIGILATO_WINEPREFIX/drive_c/${path//\\//}"
}
wine_in_case() { "$wine_run" x64 "$@" </dev/null >>"$work/wine.txt" 2>&1; }
user_startup="C:\\users\\$(id -un)\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"
common_startup='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp'
run_key='Software\Microsoft\Windows\CurrentVersion\Run'
# The vigilato.exe processes of the current prefix, one "PID PATH" line each.
running_copies() { prefix_processes vigilato.exe; }
copies_running() { [ "$(running_copies | wc -l)" -eq "$1" ]; }
# Ends the prefix's session (every program in it) and begins a new one, as a log-off and log-on: Wine's
# boot of the session starts the Run values and the Startup shortcuts.
log_on_again() {
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
  wine_in_case cmd /c exit
}
config_dialog_shown() { xwininfo -root -tree 2>/dev/null | grep -q 'Configura.*Primarias'; }

# How each station starts its earlier program (the setups below) and where it lies.
starts_by_run_value() {
  wine_in_case reg add "HKCU\\$run_key" /v 'Monitor de preços' /d "\"$earlier_exe\" /minimizado" /f
}
starts_by_startup_shortcut() {
  wine_in_case "$make_shortcut" "$user_startup\\Monitor de preços.lnk" "$earlier_exe" "$earlier_folder"
}
# Running, started by hand: no entry starts it.
starts_by_hand() { :; }
starts_by_machine_run_value_32() {
  # Unquoted, with blanks in its path, as older installers wrote it.
  wine_in_case reg add "HKLM\\$run_key" /v Monitor /d "$earlier_exe" /f /reg:32
}
starts_by_all_users_shortcut_and_run_value() {
  wine_in_case "$make_shortcut" "$common_startup\\Monitor.lnk" "$earlier_exe" "$earlier_folder"
  wine_in_case reg add "HKLM\\$run_key" /v Monitor /d "\"$earlier_exe\"" /f /reg:64
}

starts_nothing() { :; }

# prepare_case NAME EARLIER_FOLDER SETUP: the case's prefix, the earlier program in EARLIER_FOLDER ("": a
# station without one) with its settings, logs and a file of its own, SETUP's start-up entries, and the
# earlier program running, started in its folder as its entry would (it notes in C:\closed.txt when it
# is asked to close).
prepare_case() {
  case_name=$1
  earlier_folder=$2
  local setup=$3
  export VIGILATO_WINEPREFIX=$work/case-$case_name
  base=$work/station-base copy_prefix "$VIGILATO_WINEPREFIX"
  earlier_exe="$earlier_folder\\vigilato.exe"
  earlier_linux=
  if [ -n "$earlier_folder" ]; then
    earlier_linux=$(linux_path "$earlier_folder")
    mkdir -p "$earlier_linux"
    if [ "$case_name" = read_only_folder ]; then
      # A folder this user cannot write, as Program Files is to a station's user: Wine writes as root
      # here, so the folder is a read-only file system.
      mount -t tmpfs -o size=4m tmpfs "$earlier_linux" || fail "no tmpfs could be mounted for the read-only folder"
      read_only_mount=$earlier_linux
    fi
    mkdir -p "$earlier_linux/LOG"
    cp "$earlier" "$earlier_linux/vigilato.exe"
    printf '[Geral]\r\nAlias=%s\r\nHostClone=%s\r\nTipoEnvio=Combustivel e Item\r\nSubGrupo=\r\n' \
      "$station_alias" "$station_host" >"$earlier_linux/Vigilato.ini"
    printf 'registro do programa anterior\r\n' >"$earlier_linux/LOG/_Vigilato_anterior.log"
    printf 'biblioteca do programa anterior' >"$earlier_linux/antigo.dll"
    rm -rf "$work/earlier"
    cp -a "$earlier_linux" "$work/earlier"
    [ -z "$read_only_mount" ] || mount -o remount,ro "$earlier_linux"
  fi
  "$setup"
  start_up_entries | sort >"$work/entries-before.txt"

  if [ -n "$earlier_folder" ]; then
    (cd "$earlier_linux" && EARLIER_PROGRAM_CLOSED='C:\closed.txt' "$wine_run" x64 "$earlier_exe" \
      </dev/null >/dev/null 2>&1 &)
    wait_for 30 copies_running 1 || fail "the earlier program is not running before the install"
  fi
}

# The earlier program's files, as they were before the install.
earlier_files_unchanged() {
  local file
  for file in Vigilato.ini antigo.dll LOG/_Vigilato_anterior.log; do
    cmp -s "$work/earlier/$file" "$earlier_linux/$file" || fail "$earlier_folder\\$file changed"
  done
  [ "$(ls "$earlier_linux/LOG")" = _Vigilato_anterior.log ] || fail "the install wrote into the LOG folder"
}

# run_case NAME EARLIER_FOLDER SETUP EXPECTED_FOLDER [INSTALLER_ARGUMENT...]
# The installer runs silently with INSTALLER_ARGUMENT..., or through its pages when that is "pages".
run_case() {
  local case_start=$SECONDS
  prepare_case "$1" "$2" "$3"
  local expected=$4
  shift 4
  windows_folder=$(linux_path "$expected")

  local status=0 started_at=$SECONDS
  if [ "${1:-}" = pages ]; then
    "$wine_run" x64 "$installer_pages" "Z:${installer//\//\\}" </dev/null >"$work/pages-output.txt" 2>&1 || status=$?
    # A Windows program's line ends, in text mode.
    tr -d '\r' <"$work/pages-output.txt" >"$work/pages.txt"
    cat "$work/pages.txt"
    grep -q -x -F "folder: $expected" "$work/pages.txt" || fail "the directory page does not propose $expected"
    grep -q -F "directory page: Um vigilato.exe anterior foi encontrado em $expected (em execução)." \
      "$work/pages.txt" || fail "the directory page does not say where the earlier program was found"
    local finish
    finish=$(sed -n 's/^finish page: //p' "$work/pages.txt")
    for said in "O Vigilato $version foi instalado em $expected." "Vigilato.ini encontrado e mantido." \
      "Programas anteriores encerrados: 1." "Entradas de inicialização removidas: 1."; do
      grep -q -F "$said" <<<"$finish" || fail "the finish page does not say: $said"
    done
  else
    "$wine_run" x64 "$installer" /S "$@" </dev/null >/dev/null 2>&1 || status=$?
  fi
  echo "$case_name: prepared in $((started_at - case_start)) s, installed in $((SECONDS - started_at)) s"
  [ "$status" -eq 0 ] || fail "the install ended with $status"
  wait_for 30 copies_running 0 || fail "the earlier program still runs after the install: $(running_copies)"
  if [ -n "$earlier_folder" ]; then
    [ -f "$(linux_path 'C:\closed.txt')" ] || fail "the running earlier program was not asked to close"
  fi

  # The programs in the folder, the station's files as they were.
  local file
  for file in vigilato.exe fbclient.dll firebird.msg Desinstalar.exe; do
    [ -f "$windows_folder/$file" ] || fail "not installed in $expected: $file"
  done
  cmp -s "$bin/vigilato.exe" "$windows_folder/vigilato.exe" || fail "$expected\\vigilato.exe is not the one built"
  local log
  log=$(iconv -f UTF-16 -t UTF-8 "$windows_folder/Instalador.log" | tr -d "\r") || fail "no Instalador.log in $expected"
  grep -q -x -F "Pasta de instalação: $expected" <<<"$log" || fail "the log does not name the folder"
  if [ -z "$earlier_folder" ]; then
    [ ! -e "$windows_folder/Vigilato.ini" ] || fail "a Vigilato.ini was made on a station that had none"
    grep -q -F "Nenhuma configuração encontrada" <<<"$log" || fail "the log does not say no settings were found"
  else
    earlier_files_unchanged
    if [ "$earlier_folder" = "$expected" ]; then
      grep -q -x -F "Configurações encontradas e mantidas: $expected\\Vigilato.ini." <<<"$log" ||
        fail "the log does not say the settings were kept"
    else
      cmp -s "$work/earlier/vigilato.exe" "$earlier_linux/vigilato.exe" || fail "$earlier_exe changed"
      cmp -s "$earlier_linux/Vigilato.ini" "$windows_folder/Vigilato.ini" ||
        fail "the settings were not copied from $earlier_folder"
      grep -q -x -F "Configurações copiadas de $earlier_folder\\Vigilato.ini para $expected." <<<"$log" ||
        fail "the log does not say the settings were copied"
    fi
  fi

  # One start-up entry starts a vigilato.exe: the installer's shortcut to the installed program; each
  # one removed is named in the log; the other program's are as they were.
  start_up_entries | sort >"$work/entries-after.txt"
  grep -a -i 'vigilato\.exe' "$work/entries-after.txt" >"$work/vigilato-entries.txt" || true
  [ "$(wc -l <"$work/vigilato-entries.txt")" -eq 1 ] &&
    grep -q -x -F "shortcut drive_c/${user_startup_linux}/Vigilato.lnk: $expected\\vigilato.exe" "$work/vigilato-entries.txt" ||
    fail "not exactly the installer's start-up entry: $(cat "$work/vigilato-entries.txt")"
  diff <(grep -a -v -i 'vigilato\.exe' "$work/entries-before.txt") <(grep -a -v -i 'vigilato\.exe' "$work/entries-after.txt") ||
    fail "other programs' start-up entries changed"
  local before removed
  before=$(grep -a -c -i 'vigilato\.exe' "$work/entries-before.txt" || true)
  removed=$(grep -c '^Removido da inicialização do Windows: .*vigilato\.exe$' <<<"$log" || true)
  [ "$removed" -eq "$before" ] || fail "$before start-up entries of the earlier program, $removed removed in the log"

  # At log-on: one copy, the installed one, publishing with the settings it found.
  if [ -n "$earlier_folder" ]; then
    echo "$case_name: checked after $((SECONDS - case_start)) s"
    nothing_published_yet
    log_on_again
    wait_for 180 products_arrived || fail "the installed program published nothing to the simulator"
    ! config_dialog_shown || fail "the configuration dialog opened"
    [ "$(running_copies | wc -l)" -eq 1 ] && running_copies | grep -q -i -F "$expected\\vigilato.exe" ||
      fail "not exactly the installed program runs at log-on: $(running_copies)"
  fi
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  echo "$case_name: passed in $((SECONDS - case_start)) s"
}

# The earlier program in a folder that cannot be written: the installer stops before it changes anything.
run_read_only_case() {
  local case_start=$SECONDS
  prepare_case read_only_folder 'C:\Arquivos de Programas\Monitor' starts_by_run_value
  windows_folder=$earlier_linux
  local status=0
  "$wine_run" x64 "$installer" /S </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" -eq 3 ] || fail "the install into a read-only folder ended with $status, not 3"
  earlier_files_unchanged
  cmp -s "$work/earlier/vigilato.exe" "$earlier_linux/vigilato.exe" || fail "$earlier_exe changed"
  copies_running 1 || fail "the earlier program was ended though nothing was installed: $(running_copies)"
  start_up_entries | sort | cmp -s - "$work/entries-before.txt" || fail "start-up entries changed"
  [ ! -e "$(linux_path 'C:\Vigilato')" ] || fail "the installer made C:\\Vigilato"
  ! reg_query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vigilato' | grep -q DisplayVersion ||
    fail "the installer wrote its uninstall entry"
  local log
  log=$(find "$VIGILATO_WINEPREFIX/drive_c/users" -name Vigilato-Instalador.log -exec iconv -f UTF-16 -t UTF-8 {} \;)
  grep -q -F "A pasta $earlier_folder não pode ser gravada" <<<"$log" ||
    fail "the log in the temporary folder does not say why: $log"
  WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  umount "$read_only_mount" && read_only_mount=
  echo "$case_name: passed in $((SECONDS - case_start)) s"
}

table_start=$SECONDS
# What every case's station has: the alias file, and another program started at log-on (a Run value and a
# Startup shortcut for outro.exe) that the installer must leave as it is; a prefix copied per case.
export VIGILATO_WINEPREFIX=$work/station-base
copy_prefix "$VIGILATO_WINEPREFIX"
cp "$work"/station/drive_c/windows/[Cc]ortessa.ini "$VIGILATO_WINEPREFIX/drive_c/windows/Cortessa.ini"
mkdir -p "$(linux_path 'C:\Outro')"
cp "$make_shortcut" "$(linux_path 'C:\Outro\outro.exe')"
wine_in_case reg add "HKCU\\$run_key" /v Outro /d 'C:\Outro\outro.exe' /f
wine_in_case "$make_shortcut" "$user_startup\\Outro.lnk" 'C:\Outro\outro.exe' 'C:\Outro'
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
user_startup_linux=${user_startup#C:\\}
user_startup_linux=${user_startup_linux//\\//}
wanted() { [ -z "${VIGILATO_INSTALLER_CASES:-}" ] || [[ " $VIGILATO_INSTALLER_CASES " == *" $1 "* ]]; }
cases_run=" "
case_if_wanted() {
  wanted "$1" || return 0
  cases_run+="$1 "
  if [ "$1" = read_only_folder ]; then run_read_only_case; else run_case "$@"; fi
}
case_if_wanted run_value 'C:\Posto\Monitor' starts_by_run_value 'C:\Posto\Monitor'
case_if_wanted startup_shortcut 'C:\Programas da Loja\Monitor' starts_by_startup_shortcut \
  'C:\Programas da Loja\Monitor'
case_if_wanted running 'C:\Monitor' starts_by_hand 'C:\Monitor'
case_if_wanted machine_run_value_32_bit 'C:\Programas da Loja\Monitor' starts_by_machine_run_value_32 \
  'C:\Programas da Loja\Monitor'
case_if_wanted all_users_elsewhere 'C:\Monitor' starts_by_all_users_shortcut_and_run_value 'C:\Vigilato' \
  '/D=C:\Vigilato'
case_if_wanted none '' starts_nothing 'C:\Vigilato'
case_if_wanted through_pages 'C:\Posto\Monitor' starts_by_run_value 'C:\Posto\Monitor' pages
case_if_wanted read_only_folder
# A misspelt case name must not pass as a case that ran.
for named in ${VIGILATO_INSTALLER_CASES:-}; do
  [[ "$cases_run" == *" $named "* ]] || { echo "FAILED: no case is named $named" >&2; exit 1; }
done
echo "the table took $((SECONDS - table_start)) s"
echo "installed over each earlier program in its folder, keeping its settings and logs, one copy at log-on"
