#!/usr/bin/env bash
# no_heap.sh RANGE_ESTIMATE: runs range-estimate under valgrind on every
# path it has (a well-formed stream longer than one read, a short one, each
# option, two options, a bad argument, a file argument, one far longer than
# any fixed message, a terminal on standard input) and
# checks that none of them allocates anything on the heap.
set -euo pipefail
estimate=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{ printf '\x00\x00\x04\x00'; head -c $((4 * 262144)) /dev/zero; printf '\x07\x00\x00\x00'; } > "$work/long"
printf '\x05\x00\x00\x00\x01\x00' > "$work/short"

failed=0
# Checks valgrind's log of one run, named by $1.
check() {
  if ! grep -q 'total heap usage: 0 allocs' "$work/log"; then
    echo "$1: range-estimate used the heap:"
    grep 'heap usage' "$work/log" || cat "$work/log"
    failed=1
  fi
}
under_valgrind() {
  valgrind --error-exitcode=99 --log-file="$work/log" "$estimate" "$@" || [ $? -ne 99 ]
}

for input in long short; do
  under_valgrind < "$work/$input" > /dev/null 2>&1
  check "$input stream"
done
deep=$work/$(printf 'd%.0s' {1..200})/$(printf 'e%.0s' {1..200})/$(printf 'f%.0s' {1..200})
mkdir -p "$deep"
cp "$work/short" "$deep/stream.u32"
for arguments in --help --version --verbose "$work/long" "$deep/stream.u32"; do
  under_valgrind "$arguments" < "$work/long" > /dev/null 2>&1
  check "range-estimate $arguments"
done
under_valgrind --help --version < "$work/long" > /dev/null 2>&1
check "range-estimate --help --version"
if command -v script > /dev/null; then
  printf -v command '%q ' valgrind --error-exitcode=99 --log-file="$work/log" "$estimate"
  script -qec "$command" /dev/null < /dev/null > /dev/null 2>&1 || true
  check "a terminal on standard input"
fi
exit "$failed"
