#!/usr/bin/env bash
# endless_input.sh U32STREAM: info --check on a stream followed by input
# that never ends stops at the first byte past the reference, where its
# verdict is known: status 1, the fault in one line, within the timeout.
# A cross build's u32stream runs under the command in $EMULATOR (words
# split at spaces), where that is set.
set -uo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
"${u32stream[@]}" generate --count 1000 --distinct 10 > "$work/stream"

# Runs info --check on what the shell command $2 writes without end; $1
# names the case.
check_endless() {
  local name=$1 input=$2 status=0
  bash -c "$input" | timeout 60 "${u32stream[@]}" info --check \
    > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -Eq '^u32stream: at least [0-9]+ bytes? trails? the stream$' "$work/err" ||
     ! grep -Eq '^trailing bytes: at least [0-9]+$' "$work/out"; then
    echo "$name: status $status, said:"; cat "$work/err"; failed=1
  fi
}
check_endless "stream then yes" "cat '$work/stream'; yes"
check_endless "stream then zeros" "cat '$work/stream' /dev/zero"
# /dev/zero alone is a stream of no values, reference 0, then zeros.
status=0
timeout 60 "${u32stream[@]}" info --check < /dev/zero > "$work/out" 2> "$work/err" || status=$?
if [ "$status" != 1 ] || [ "$(wc -l < "$work/err")" != 1 ] ||
   ! grep -Eq 'bytes? trails? the stream$' "$work/err"; then
  echo "info --check < /dev/zero: status $status, said:"; cat "$work/err"; failed=1
fi
exit "$failed"
