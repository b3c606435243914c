#!/usr/bin/env bash
# The station installer the installer's tests install, built once per test run from installer/vigilato.nsi
# for amd64 with every program the package ships (the service's too) and the Firebird client beside them:
# LZMA takes about twenty processor-seconds a build, which each test paid for before.
#   build_test_installer.sh VERSION installer.nsi README.md OUT.exe PROGRAM...
set -euo pipefail
version=$1
script=$(realpath "$2")
readme=$(realpath "$3")
out=$4
shift 4
programs=$(mktemp -d)
trap 'rm -rf "$programs"' EXIT
cp "$@" "$programs/"
cp "$(dirname "$1")"/installer-* "$programs/"
mkdir -p "$(dirname "$out")"
makensis -V2 -WX -INPUTCHARSET UTF8 -DTARGET=amd64-unicode -DVERSION="$version" -DPROGRAMS="$programs" \
  -DREADME="$readme" -DOUTFILE="$out.part" "$script"
mv "$out.part" "$out"
