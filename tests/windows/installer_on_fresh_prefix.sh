#!/usr/bin/env bash
# The station installer under Wine, in a fresh Wine prefix of its own (a copy of the one booted for the
# installer's tests, boot_installer_prefix.sh), as an installer setting up many
# stations uses it: a silent install into a chosen folder puts the programs, the Start-menu and Startup
# shortcuts (working folder: the installation folder) and the uninstall entry in place; the program
# started from the Startup shortcut, while the current folder is another one, writes its log under the
# installation folder; a silent upgrade while it runs ends it and keeps the edited Vigilato.ini and the
# logs; a silent uninstall removes all but Vigilato.ini and LOG. The installer is built here from the
# delivered script, with the program's own icon and pictures, for amd64 (a 64-bit installer carrying
# the 64-bit programs: only 64-bit Windows programs run under Wine here), with the Firebird client the
# programs ship: the installed program, its alias naming a station database on a Firebird server on
# loopback (station_on_firebird_server.sh), publishes to the price-service simulator through that client
# and reads its database errors' texts from the client's message file.
#   installer_on_fresh_prefix.sh VERSION installer.nsi README.md BASE_PREFIX vigilato.exe cortessa-encode.exe
#                                abastix-sim.exe installer-helper.exe fbclient.dll firebird.msg LICENCE...
# vigilato.exe's folder (the build's bin folder) also holds station-seed.exe, which makes the station.
set -euo pipefail
version=$1
script=$(realpath "$2")
readme=$(realpath "$3")
base=$(realpath "$4")
shift 4
target=x64
bin=$(dirname "$(realpath "$1")")
source "$(dirname "$0")/station_on_firebird_server.sh"
source "$(dirname "$0")/installer_test_support.sh"

export VIGILATO_WINEPREFIX=$work/prefix
copy_prefix "$VIGILATO_WINEPREFIX"
install=$VIGILATO_WINEPREFIX/drive_c/Posto/Vigilato
fail() {
  echo "FAILED: $*" >&2
  echo "--- installation folder" >&2
  ls -laR "$install" >&2 || true
  echo "--- monitor log" >&2
  cat "$install"/LOG/* >&2 || true
  exit 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# The vigilato.exe running in this test's own prefix, if any.
running_program() { prefix_process_ids vigilato.exe | head -n 1; }
missing() { [ ! -e "$1" ]; }

mkdir -p "$work/programs" "$work/elsewhere"
cp "$@" "$work/programs/"
# The installer's own icon and its pages' pictures, which the build puts beside the programs.
cp "$(dirname "$1")"/installer-* "$work/programs/"
# Whether a Windows program's icon (its first icon group) is the program's own, as its 32-pixel picture.
shows_own_icon() {
  rm -rf "$work/icons"
  mkdir -p "$work/icons"
  wrestool -x -t 14 -o "$work/icons" "$1" 2>/dev/null || return 1
  local shown
  shown=$(find "$work/icons" -name '*.ico' | sort | head -n 1)
  [ -n "$shown" ] || return 1
  icotool -x -w 32 -o "$work/icons/shown.png" "$shown" 2>/dev/null &&
    icotool -x -w 32 -o "$work/icons/own.png" "$work/programs/installer-icon.ico" &&
    cmp -s "$work/icons/shown.png" "$work/icons/own.png"
}
installer=$work/Vigilato-Setup-$version.exe
build_installer "$installer"

shows_own_icon "$installer" || fail "the installer shows another icon than the program's"

folder='C:\Posto\Vigilato'
status=0
"$wine_run" x64 "$installer" /S "/D=$folder" </dev/null >/dev/null 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  iconv -f UTF-16LE -t UTF-8 "$install/Instalador.log" >&2 || true
  fail "the silent install failed with exit code $status"
fi

shipped=(vigilato.exe cortessa-encode.exe abastix-sim.exe LEIA-ME.txt)
# The Firebird client's files; installer-helper.exe ($4) runs from the installer's own files only.
for file in "${@:5}"; do shipped+=("$(basename "$file")"); done
[ ! -e "$install/installer-helper.exe" ] || fail "installer-helper.exe was installed"
for file in "${shipped[@]}" Desinstalar.exe; do
  [ -f "$install/$file" ] || fail "not installed: $file"
done
cmp -s "$1" "$install/vigilato.exe" || fail "the installed vigilato.exe is not the one built"
shows_own_icon "$install/Desinstalar.exe" || fail "the uninstaller shows another icon than the program's"
# The version resource of the installed program says the version the installer is named after.
strings -el "$install/vigilato.exe" | grep -A1 -x ProductVersion | grep -q -x -F "$version" ||
  fail "vigilato.exe's version resource does not say $version"

menu=$(find "$VIGILATO_WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs' -type d | head -n 1)
[ -n "$menu" ] || fail "no Start menu in the prefix"
startup=$menu/StartUp/Vigilato.lnk
for link in "$startup" "$menu/Vigilato/Vigilato.lnk"; do
  [ -f "$link" ] || fail "no shortcut $link"
  texts=$(strings -el "$link")
  grep -q -x -F "$folder\\vigilato.exe" <<<"$texts" || fail "$link does not start $folder\\vigilato.exe"
  grep -q -x -F "$folder" <<<"$texts" || fail "$link does not start in $folder"
done
# The technician's guide: installed as shipped, byte for byte, and one click from the Start menu.
cmp -s "$readme" "$install/LEIA-ME.txt" || fail "the installed LEIA-ME.txt is not installer/LEIA-ME.txt"
# (A shortcut keeps its target's full path as 8-bit text, and in UTF-16 where it has more to say.)
leia_me_link=$menu/Vigilato/Leia-me.lnk
texts=$( [ ! -f "$leia_me_link" ] || { strings "$leia_me_link"; strings -el "$leia_me_link"; })
grep -q -x -F "$folder\LEIA-ME.txt" <<<"$texts" ||
  fail "no Start-menu shortcut Leia-me that opens $folder\LEIA-ME.txt"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vigilato'
reg_query "$uninstall_key" | grep -q "DisplayVersion *REG_SZ *$version\$" ||
  fail "no uninstall entry for version $version"
reg_query "$uninstall_key" | grep -q -F "QuietUninstallString" || fail "the uninstall entry has no silent command"

# The station: its database on the server, its alias in the Windows folder's alias file; the program's
# settings, as the program asks for them.
start_station
printf '[Geral]\r\nAlias=%s\r\nHostClone=%s\r\nTipoEnvio=Combustivel e Item\r\n' "$station_alias" "$station_host" \
  >"$install/Vigilato.ini"

# Started as at log-on, through the Startup shortcut, from another current folder.
startup_in_windows=${startup#"$VIGILATO_WINEPREFIX/drive_c/"}
startup_in_windows="C:\\${startup_in_windows//\//\\}"
# Wine's start opens a shortcut and returns: the program is found as the process of this prefix.
(cd "$work/elsewhere" && "$wine_run" x64 start "$startup_in_windows" </dev/null >"$work/output.txt" 2>&1)
wait_for 180 products_arrived || fail "the installed program published nothing to the simulator"
program_pid=$(running_program)
[ -n "$program_pid" ] || fail "the program started from its shortcut is not running"
# The server stopped: the error comes from the installed client, as text from its message file.
"$root/scripts/firebird-loopback" stop "$state"
network_error() {
  LC_ALL=C grep -a -q 'Unable to complete network request' "$install"/LOG/_Vigilato*.log 2>/dev/null
}
wait_for 120 network_error || fail "the program started from its shortcut logged no database error under $folder"
! LC_ALL=C grep -a -q -e 'Cliente do Firebird' -e "can't format message" "$install"/LOG/_Vigilato*.log ||
  fail "the installed program did not use the installed client and its message file"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into the current folder it was started from"

# An upgrade while it runs: it is ended, and the edited settings and the logs stay as they were.
printf 'Versao=anterior\r\n' >>"$install/Vigilato.ini"
cp "$install/Vigilato.ini" "$work/edited.ini"
cp -r "$install/LOG" "$work/logs-before"
"$wine_run" x64 "$installer" /S </dev/null >/dev/null 2>&1 || fail "the silent upgrade failed"
wait_for 30 gone "$program_pid" || fail "the running program was not ended by the upgrade"
program_pid=
cmp -s "$work/edited.ini" "$install/Vigilato.ini" || fail "the upgrade changed Vigilato.ini"
# The program logs on until it is ended: what was written before must still be there, unchanged.
for log in "$work"/logs-before/*; do
  cmp -s -n "$(stat -c %s "$log")" "$log" "$install/LOG/$(basename "$log")" ||
    fail "the upgrade changed or removed $(basename "$log")"
done
[ -f "$install/vigilato.exe" ] && [ -f "$startup" ] || fail "the upgrade left the program or its shortcut out"

# A silent uninstall: the uninstaller runs on from a copy of itself, so its end is waited for.
"$wine_run" x64 "$install/Desinstalar.exe" /S </dev/null >/dev/null 2>&1 || fail "the silent uninstall failed"
wait_for 60 missing "$install/Desinstalar.exe" || fail "the uninstaller did not remove itself"
# Its entry is the last thing it removes.
no_entry() { ! reg_query "$uninstall_key" | grep -q DisplayVersion; }
wait_for 60 no_entry || fail "the uninstall left its entry"
for file in "${shipped[@]}"; do
  [ ! -e "$install/$file" ] || fail "the uninstall left $file"
done
[ ! -e "$startup" ] || fail "the uninstall left the Startup shortcut"
[ ! -e "$menu/Vigilato" ] || fail "the uninstall left the Start-menu folder"
cmp -s "$work/edited.ini" "$install/Vigilato.ini" || fail "the uninstall removed or changed Vigilato.ini"
ls "$install"/LOG/_Vigilato*.log >/dev/null 2>&1 || fail "the uninstall removed the logs"
echo "installed $version, started from the Startup shortcut, published through the installed client, upgraded and uninstalled keeping the settings and logs"
