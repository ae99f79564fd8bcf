#!/usr/bin/env bash
# memory_limit.sh U32STREAM: under a memory limit too small for the 512 MiB
# bitmap or for the values of a piped stream, each subcommand fails with one
# line saying what it could not hold and what to do instead, status 1, and
# nothing on standard output.
set -euo pipefail
u32stream=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$u32stream" generate --count 1000000 --distinct 5 > "$work/stream"
"$u32stream" decode < "$work/stream" | grep -v '^#' > "$work/text"

expect() {
  local name=$1 pattern=$2
  shift 2
  local status=0
  ( ulimit -v 300000; "$@" ) > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -q "^u32stream: $pattern" "$work/err"; then
    echo "$name: status $status, $(wc -c < "$work/out") bytes out, said:"; cat "$work/err"
    failed=1
  fi
}
expect info "out of memory for the 512 MiB bitmap that counts distinct values; info needs" \
  "$u32stream" info < "$work/stream"
expect encode "out of memory for the 512 MiB bitmap that counts distinct values; give the reference" \
  "$u32stream" encode < "$work/text"
expect decode_piped "out of memory holding the values of a stream read from a pipe" \
  bash -c "'$u32stream' generate --count 100000000 --distinct 5 | '$u32stream' decode"
exit "$failed"
