#!/usr/bin/env bash
# Makes the Wine prefix the installer's tests start from, once per test run: booted, its wineserver ended,
# so that each test and each of its cases copies it (copy_prefix in installer_test_support.sh) instead of
# paying a boot of its own.
#   boot_installer_prefix.sh PREFIX
set -euo pipefail
prefix=$1
rm -rf "$prefix"
"$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-prefix-setup" "$prefix"
