#!/usr/bin/env bash
# terminal_input.sh COMMAND...: runs COMMAND with a pseudo-terminal (from
# script(1)) as its standard input and checks that it does not wait for a
# stream there: it ends at once with exit status 2 and one line saying that
# standard input is a terminal and pointing at --help, as usage errors do.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf -v command '%q ' "$@"
status=0
# script's own standard input stays open, so a program that read the
# terminal would wait there until the timeout.
exec 3< <(exec sleep 60 2> /dev/null)
keeper=$!
timeout 20 script -qec "$command" /dev/null <&3 > "$work/terminal" 2>&1 || status=$?
exec 3<&-
kill "$keeper" 2> /dev/null || true
tr -d '\r' < "$work/terminal" > "$work/said"
if [ "$status" != 2 ] || [ "$(wc -l < "$work/said")" != 1 ] ||
   ! grep -q ": standard input is a terminal.*see '[a-z0-9 -]*--help')\?$" "$work/said"; then
  echo "$* on a terminal: exit status $status (expected 2), said:"
  cat -v "$work/said"
  exit 1
fi
