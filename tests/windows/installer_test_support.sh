# Sourced by the installer's tests after station_on_firebird_server.sh (which sets `work`, `root` and
# `wine_run`). The caller sets `version`, `script` (installer/vigilato.nsi), `readme` and `base` (the
# prefix boot_installer_prefix.sh made).

# A prefix of the test's own, copied from the booted one: the Windows folder's programs and libraries
# (most of its size, never written by a test) as hard links, everything else as copies.
copy_prefix() {
  local to=$1
  mkdir -p "$to"
  tar -C "$base" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$to" -xf -
  cp -al "$base/drive_c/windows/system32" "$to/drive_c/windows/system32"
}

# The installer into $1: the one the test run built (VIGILATO_TEST_INSTALLER, installer_build), or else
# built here as installer_build does, with the programs in "$work/programs".
build_installer() {
  if [ -n "${VIGILATO_TEST_INSTALLER:-}" ]; then
    cp "$VIGILATO_TEST_INSTALLER" "$1" || fail "no installer at $VIGILATO_TEST_INSTALLER"
    return
  fi
  bash "$(dirname "${BASH_SOURCE[0]}")/build_test_installer.sh" "$version" "$script" "$readme" "$1" \
    "$work"/programs/* >"$work/makensis.txt" 2>&1 || {
    cat "$work/makensis.txt" >&2
    fail "makensis failed"
  }
}

reg_query() { WINEPREFIX=$VIGILATO_WINEPREFIX /usr/lib/wine/wine64 reg query "$@" 2>/dev/null | tr -d '\r'; }

# Every start-up entry of the prefix: a line "run HIVE VIEW NAME: COMMAND" for each Run value (the user's
# key once, the machine's in both registry views), "shortcut PATH: TARGET" for each Startup shortcut (the
# user's and all users').
start_up_entries() {
  local run='Software\Microsoft\Windows\CurrentVersion\Run' hive view shortcut
  for hive in HKCU HKLM; do
    for view in 64 32; do
      [ "$hive/$view" != HKCU/32 ] || continue
      reg_query "$hive\\$run" "/reg:$view" | LC_ALL=C sed -n "s|^    \(.*\)    REG_[A-Z_]*SZ    \(.*\)\$|run $hive $view \1: \2|p"
    done
  done
  while IFS= read -r -d '' shortcut; do
    # The target's path, as the shortcut's link information holds it (in the ANSI code page).
    echo "shortcut ${shortcut#"$VIGILATO_WINEPREFIX/"}: $(strings -a "$shortcut" | grep -i -m1 '^[A-Z]:\\.*\.exe$')"
  done < <(find "$VIGILATO_WINEPREFIX/drive_c" -ipath '*/Start Menu/Programs/StartUp/*.lnk' -print0)
}
