#!/usr/bin/env bash
# Makes the Wine prefix the installer's tests start from, once per test run: booted, its wineserver ended,
# so that each test and each of its cases copies it (copy_prefix in installer_test_support.sh) instead of
# paying a boot of its own.
#   boot_installer_prefix.sh PREFIX
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES=mscoree,mshtml=
/usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
/usr/lib/wine/wineserver -w
# What scripts/wine-run looks for before it boots a prefix itself.
touch "$prefix/.vigilato-ready"
