#!/usr/bin/env bash
# memory_sweep.sh U32STREAM RANGE_CHARACTERIZE: more memory never turns
# success into failure. Each program is run under `ulimit -v` rising from
# where it cannot even load, in small steps, to about 150 MiB: once it has
# succeeded, it succeeds under every larger limit, with the same output as
# with no limit, however many threads each limit lets it start.
set -euo pipefail
u32stream=$1
characterize=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# sweep NAME EXPECTED COMMAND...: runs COMMAND under limits from 4 MiB to
# 150 MiB in 2 MiB steps; from the first that succeeds with EXPECTED on
# standard output, each must.
sweep() {
  local name=$1 expected=$2
  shift 2
  local least="" limit status
  for ((limit = 4096; limit <= 153600; limit += 2048)); do
    status=0
    ( ulimit -v "$limit"; "$@" ) > "$work/out" 2> "$work/err" || status=$?
    if [ "$status" = 0 ] && cmp -s "$work/out" "$expected"; then
      least=${least:-$limit}
    elif [ -n "$least" ]; then
      echo "$name: succeeded under $least KiB but under $limit KiB status $status, said:"
      cat "$work/err"
      failed=1
    fi
  done
  if [ -z "$least" ]; then
    echo "$name: failed under every limit up to 153600 KiB"
    failed=1
  fi
}

"$u32stream" generate --count 3000000 --distinct 1000000 > "$work/generated"
sweep generate "$work/generated" \
  "$u32stream" generate --count 3000000 --distinct 1000000

"$characterize" --max-distinct 1024 --trials 2 --jobs 1 > "$work/table"
sweep range-characterize "$work/table" \
  "$characterize" --max-distinct 1024 --trials 2 --csv "$work/grid.csv"
exit "$failed"
