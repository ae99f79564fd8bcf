#!/usr/bin/env bash
# memory_limit.sh U32STREAM: under a memory limit too small for the 512 MiB
# bitmap, for counting, or for the values of a piped stream, each subcommand
# fails with one line saying what it could not hold and what to do instead,
# status 1, and nothing on standard output.
set -euo pipefail
u32stream=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$u32stream" generate --count 1000000 --distinct 5 > "$work/stream"
"$u32stream" decode < "$work/stream" | grep -v '^#' > "$work/text"

# Runs a command under a limit of $1 KiB of address space and expects it to
# fail as the header says.
expect_under() {
  local limit=$1 name=$2 pattern=$3
  shift 3
  local status=0
  ( ulimit -v "$limit"; "$@" ) > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -q "^u32stream: $pattern" "$work/err"; then
    echo "$name: status $status, $(wc -c < "$work/out") bytes out, said:"; cat "$work/err"
    failed=1
  fi
}
expect() { expect_under 300000 "$@"; }
expect info "out of memory for the 512 MiB bitmap that counts distinct values; info needs" \
  "$u32stream" info < "$work/stream"

# encode counts in 4 bytes a value after holding the values, 4 bytes each:
# under the least limit (to 8 MiB) at which it reads and writes this text
# with the reference given, counting cannot find the 64 MiB it needs.
"$u32stream" generate --count 16000000 --distinct 1000 | "$u32stream" decode |
  grep -v '^#' > "$work/big_text"
fits() { ( ulimit -v "$1"; "$u32stream" encode --reference 1 < "$work/big_text" ) > /dev/null 2>&1; }
low=32768 high=2097152  # KiB
if ! fits "$high"; then
  echo "encode --reference fails even under a limit of $high KiB"; failed=1
fi
while [ $((high - low)) -gt 8192 ]; do
  middle=$(((low + high) / 2))
  if fits "$middle"; then high=$middle; else low=$middle; fi
done
expect_under "$high" encode "out of memory counting the distinct values (4 bytes a value, at most 512 MiB); give the reference" \
  "$u32stream" encode < "$work/big_text"
expect decode_piped "out of memory holding the values of a stream read from a pipe" \
  bash -c "'$u32stream' generate --count 100000000 --distinct 5 | '$u32stream' decode"
exit "$failed"
