#!/usr/bin/env bash
# Every program the installers carry states in its manifest that it runs with the rights of whoever
# starts it: without it Windows asks to elevate a 32-bit program whose name looks like an installer's
# (installer-helper.exe), and silently redirects a 32-bit program's writes where its user may not write
# to a per-user copy. The manifest is a resource of the program, kept as its text.
#   programs_run_as_invoker.sh PROGRAM...
set -euo pipefail
failed=0
for program in "$@"; do
  count=$(grep -c --text 'requestedExecutionLevel level="asInvoker"' "$program" || true)
  if [ "$count" -ne 1 ]; then
    echo "FAIL: $(basename "$program") states asInvoker $count times (once is right)" >&2
    failed=1
  fi
done
((failed == 0)) && echo "every program runs as its invoker"
