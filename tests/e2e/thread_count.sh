#!/usr/bin/env bash
# thread_count.sh U32STREAM RANGE_CHARACTERIZE: each program sizes its
# threads by the CPUs it may run on (taskset's mask), not by the machine's:
# on one CPU a program runs one thread but for a task that reads ahead or
# counts while the stream is written, on two at most four, those tasks
# included; and range-characterize no more threads than streams.
set -euo pipefail
u32stream=$1
characterize=$2
if ! command -v taskset > /dev/null || ! taskset -c 0 true 2> /dev/null; then
  echo "taskset is missing or cannot pin to CPU 0: skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Large enough that the bitmap, the parser's parts and the formatting
# parts are used, and that each run lasts long enough to be watched.
"$u32stream" generate --count 8000000 --distinct 4000000 > "$work/stream"
"$u32stream" decode < "$work/stream" > "$work/text"
grep -v '^#' "$work/text" > "$work/plain"

# The most threads the command ($2...) had at once, reading file $1, as
# /proc shows them while it runs.
most_threads() {
  local input=$1
  shift
  "$@" < "$input" > /dev/null 2>&1 &
  local pid=$! most=0 key value state threads
  while [ -r "/proc/$pid/status" ]; do
    state="" threads=0
    while read -r key value _; do
      case $key in
        State:) state=$value ;;
        Threads:) threads=$value ;;
      esac
    done 2> /dev/null < "/proc/$pid/status" || break
    [ "$state" = Z ] && break
    [ "$threads" -gt "$most" ] && most=$threads
  done
  wait "$pid" || { echo "$* failed" >&2; failed=1; }
  echo "$most"
}

# name, CPUs, the most threads allowed, input, command.
check() {
  local name=$1 cpus=$2 allowed=$3 input=$4
  shift 4
  local most
  most=$(most_threads "$input" taskset -c "$cpus" "$@")
  if [ "$most" -gt "$allowed" ]; then
    echo "$name on CPUs $cpus: $most threads, expected at most $allowed" >&2
    failed=1
  fi
  echo "$most"
}

for cpus in 0 0,1; do
  if [ "$cpus" = 0 ]; then one=1 counting=3; else one=2 counting=4; fi
  # info marks each block on a task of its own while the next is read.
  check info "$cpus" $((one == 1 ? 1 : one + 1)) "$work/stream" "$u32stream" info > /dev/null
  check generate "$cpus" "$one" /dev/null "$u32stream" generate --count 30000000 --distinct 1000 > /dev/null
  check range-characterize "$cpus" "$one" /dev/null "$characterize" --max-distinct 16384 --trials 4 > /dev/null
  # A file is read ahead; without a reference the values are counted on a
  # task of their own while the stream is written.
  check decode "$cpus" $((one + 1)) "$work/stream" "$u32stream" decode > /dev/null
  check "decode --output raw" "$cpus" "$one" "$work/stream" "$u32stream" decode --output raw > /dev/null
  check "encode --reference" "$cpus" $((one + 1)) "$work/text" "$u32stream" encode --reference 1 > /dev/null
  check encode "$cpus" "$counting" "$work/plain" "$u32stream" encode > /dev/null
done
# --jobs past the grid's streams (21 here) starts no thread for nothing.
check "range-characterize --jobs 64" 0 21 /dev/null "$characterize" --max-distinct 1048576 \
  --trials 1 --shapes dense --jobs 64 > /dev/null
# On two CPUs the work is shared: info's team has its second thread.
if [ "$(most_threads "$work/stream" taskset -c 0,1 "$u32stream" info)" -lt 2 ]; then
  echo "info on CPUs 0,1 ran on one thread" >&2
  failed=1
fi
exit "$failed"
