#!/usr/bin/env bash
# early_error.sh U32STREAM: encode reports a byte that cannot be part of a
# number as soon as it has read it, from an input that never ends and from
# a pipe whose writer stays open, instead of reading on to the end.
set -euo pipefail
u32stream=$1
work=$(mktemp -d)
writer=""
trap '[ -z "$writer" ] || kill "$writer" 2> /dev/null || true; rm -rf "$work"' EXIT
failed=0

# name, expected message, then the command's standard input is what is
# already open on it.
check() {
  local name=$1 expected=$2 status=0
  timeout 10 "$u32stream" encode > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ]; then
    echo "$name: exit status $status, expected 1 (124: it did not stop)" >&2
    failed=1
  fi
  if [ "$(cat "$work/err")" != "u32stream: $expected" ] || [ -s "$work/out" ]; then
    echo "$name: expected only 'u32stream: $expected' on standard error; got:" >&2
    cat "$work/err" >&2
    failed=1
  fi
}

check "/dev/zero" "line 1: '\\x00' is not a decimal number" < /dev/zero

# The text, then a writer that keeps the pipe open for longer than the
# timeout: the message must come while it is still open.
while IFS='|' read -r name text expected; do
  rm -f "$work/fifo"
  mkfifo "$work/fifo"
  (printf '%b' "$text" && exec sleep 30) > "$work/fifo" &
  writer=$!
  check "$name" "$expected" < "$work/fifo"
  if ! kill -0 "$writer" 2> /dev/null; then
    echo "$name: the writer had ended before the message came" >&2
    failed=1
  fi
  kill "$writer" 2> /dev/null || true
  wait "$writer" 2> /dev/null || true
  writer=""
done << 'EOF'
a letter|1 x|line 1: 'x' is not a decimal number
after a comment that holds one|1 # x y\n2 3y|line 2: '3y' is not a decimal number
a minus sign and a letter|5\n-x|line 2: '-x' is not a decimal number
EOF
exit "$failed"
