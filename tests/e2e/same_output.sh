#!/usr/bin/env bash
# same_output.sh U32STREAM: encode (its count of distinct values included)
# and decode write the same bytes on one CPU as on every CPU, whatever the
# team's threads did with the parts.
set -euo pipefail
u32stream=$1
if ! command -v taskset > /dev/null || ! taskset -c 0 true 2> /dev/null; then
  echo "taskset is missing or cannot pin to CPU 0: skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Past the held counter's one block and into the bitmap's, and long enough
# that the parser and decode split their blocks into parts.
"$u32stream" generate --count 6000000 --distinct 2500000 > "$work/stream"
"$u32stream" decode < "$work/stream" > "$work/text"
grep -v '^#' "$work/text" > "$work/plain"

same() {
  local name=$1 input=$2
  shift 2
  taskset -c 0 "$@" < "$input" > "$work/one"
  "$@" < "$input" > "$work/all"
  if ! cmp -s "$work/one" "$work/all"; then
    echo "$name: one CPU and every CPU wrote different bytes"
    failed=1
  fi
}
same decode "$work/stream" "$u32stream" decode
same "encode of plain numbers" "$work/plain" "$u32stream" encode
same "encode of decode's text" "$work/text" "$u32stream" encode
if ! cmp -s "$work/all" "$work/stream"; then
  echo "encode of decode's text did not give back the stream"
  failed=1
fi
# info's count past its first block, on one CPU and on all, and through a
# pipe on two.
taskset -c 0 "$u32stream" info < "$work/stream" > "$work/one"
"$u32stream" info < "$work/stream" > "$work/all"
cmp -s "$work/one" "$work/all" || { echo "info: one CPU and every CPU differ"; failed=1; }
cat "$work/stream" | taskset -c 0,1 "$u32stream" info > "$work/two"
cmp -s "$work/two" "$work/all" || { echo "info: two CPUs through a pipe and every CPU differ"; failed=1; }
grep -qx 'distinct: 2500000' "$work/all" || { echo "info: wrong distinct count"; cat "$work/all"; failed=1; }
exit "$failed"
