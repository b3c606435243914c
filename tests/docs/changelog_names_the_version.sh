#!/usr/bin/env bash
# The project's version has its section in CHANGELOG.md, and scripts/package refuses a version without one
# before it builds anything.
#   changelog_names_the_version.sh SOURCE_DIR
set -euo pipefail
root=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tree as it is: its version's section is there and says something.
section=$("$root/scripts/changelog-section") || fail "CHANGELOG.md has no section for the project's version"
version=$(sed -n 's/^project(Vigilato VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
head -n 1 <<<"$section" | grep -q -F "## [$version]" || fail "the section printed is not that of $version"
(($(wc -l <<<"$section") > 2)) || fail "the section of $version says nothing"

# A table of change logs and versions: the heading must name the version exactly, with something under it.
changelog=$work/CHANGELOG.md
check() {  # check EXPECTED_STATUS VERSION TEXT
  printf '%b' "$3" >"$changelog"
  local status=0
  "$root/scripts/changelog-section" "$2" "$changelog" >/dev/null 2>"$work/err" || status=$?
  ((status == $1)) || fail "version $2 in '$3': exit status $status, expected $1"
  if (($1 != 0)); then grep -q "no section for version $2" "$work/err" || fail "no clear message for $2"; fi
}
check 0 1.2.0 '# Changelog\n\n## [1.2.0] - 2027-01-05\n\n### Added\n\n- x\n\n## [1.1.0] - 2026-12-18\n'
check 0 1.1.0 '## [1.2.0] - 2027-01-05\n\n- x\n\n## [1.1.0]\n\n- y\n'
check 1 1.1.0 '## [1.1.0-rc1] - 2026-12-18\n\n- x\n'
check 1 1.1 '## [1.1.0] - 2026-12-18\n\n- x\n'
check 1 1.1.0 '## [1.1.0] - 2026-12-18\n\n## [1.0.0]\n\n- x\n'
check 1 1.1.0 'Version 1.1.0 brings x.\n'

# scripts/package in a copy of the tree whose version has no section: it refuses at once, before the
# Windows build (stood in here by a script that notes it was run).
mkdir -p "$work/tree/scripts"
cp "$root/scripts/package" "$root/scripts/changelog-section" "$work/tree/scripts/"
printf 'project(Vigilato VERSION 9.8.7 LANGUAGES CXX)\n' >"$work/tree/CMakeLists.txt"
printf '# Changelog\n\n## [1.1.0] - 2026-12-18\n\n- x\n' >"$work/tree/CHANGELOG.md"
printf '#!/bin/sh\ntouch "%s/built"\n' "$work" >"$work/tree/scripts/build-windows"
chmod +x "$work/tree/scripts/build-windows"
status=0
"$work/tree/scripts/package" x64 "$work/dist" >"$work/out" 2>&1 || status=$?
((status != 0)) || fail "scripts/package built an installer for a version without a section"
grep -q "no section for version 9.8.7" "$work/out" || fail "scripts/package did not say why: $(cat "$work/out")"
[[ ! -e $work/built ]] || fail "scripts/package started the build before refusing"
echo "CHANGELOG.md has the section of $version; a version without one is refused"
