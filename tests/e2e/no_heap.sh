#!/usr/bin/env bash
# no_heap.sh RANGE_ESTIMATE: runs range-estimate under valgrind on a
# well-formed stream longer than one read and on a short one, and checks
# that neither run allocates anything on the heap.
set -euo pipefail
estimate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{ printf '\x00\x00\x04\x00'; head -c $((4 * 262144)) /dev/zero; printf '\x07\x00\x00\x00'; } > "$work/long"
printf '\x05\x00\x00\x00\x01\x00' > "$work/short"

failed=0
for input in long short; do
  valgrind --error-exitcode=99 "$estimate" < "$work/$input" > /dev/null 2> "$work/log" || [ $? -ne 99 ]
  if ! grep -q 'total heap usage: 0 allocs' "$work/log"; then
    echo "$input stream: range-estimate used the heap:"
    grep 'heap usage' "$work/log" || cat "$work/log"
    failed=1
  fi
done
exit "$failed"
