#!/usr/bin/env bash
# memory_limit.sh U32STREAM [RANGE_CHARACTERIZE]: under a memory limit too
# small for the 512 MiB bitmap, for held values, or for the values of a piped
# stream, each subcommand fails with one line saying what it could not hold
# and what to do instead, status 1, and nothing on standard output, while
# what streams from a file still runs. Under a
# limit too small for the threads a program would start, it runs on fewer,
# or says what it could not get: never a bare system error, never an abort.
set -euo pipefail
u32stream=$1
characterize=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# More values than the counter sorts in its block (at most 2^22), so that
# info needs room past it.
"$u32stream" generate --count 5000000 --distinct 5 > "$work/stream"
"$u32stream" decode < "$work/stream" | grep -v '^#' > "$work/text"

# The limit is on address space, of which every thread takes its stack and
# may take a malloc arena of 64 MiB: with small stacks and one arena, the
# room a run takes varies little with how many threads it starts.
export MALLOC_ARENA_MAX=1
limited() {
  ulimit -s 1024
  ulimit -v "$1"
}

# Runs a command under a limit of $1 KiB of address space and expects it to
# fail as the header says.
expect_under() {
  local limit=$1 name=$2 pattern=$3
  shift 3
  local status=0
  ( limited "$limit"; "$@" ) > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -q "^u32stream: $pattern" "$work/err"; then
    echo "$name: status $status, $(wc -c < "$work/out") bytes out, said:"; cat "$work/err"
    failed=1
  fi
}
expect() { expect_under 300000 "$@"; }
# info keeps the values of a stream whose count it reads first in 2 bytes
# each past its first block, with 112 MiB of chunks and blocks: 5,000,000
# need about 130 MiB, which 100,000 KiB cannot give: the message names the
# halves or the blocks beside them, whichever ran out.
expect_under 100000 info "out of memory counting distinct values, for the \(low 2 bytes of each of the 5000000 values the stream holds ([0-9]* MiB)\|two 16 MiB blocks the values are grouped through\); info takes up to about 580 MiB, whatever the stream's length$" \
  "$u32stream" info < "$work/stream"

# encode holds the values, 4 bytes each, and counts them in place once
# they are written, in the room its parsing gave back: wherever it holds
# them it counts them. The least limit at which it reads and writes the
# text with the reference given is found to 8 MiB; 24 MiB above it
# (threads come and go, so the room taken varies a little from run to run)
# it counts them too. Under each limit from there down to 16 MiB below that
# least, counting writes the whole stream or fails as the header says.
# Plain numbers and decode's text, which starts with '# count', are both
# counted once they have been read.
"$u32stream" generate --count 24000000 --distinct 1000 --min 0 --max 999 |
  "$u32stream" decode | head -n -1 > "$work/decoded_text"
grep -v '^#' "$work/decoded_text" > "$work/plain_text"
"$u32stream" encode < "$work/plain_text" > "$work/counted"
fits() { ( limited "$1"; "$u32stream" encode --reference 1 < "$2" ) > /dev/null 2>&1; }
for text in plain_text decoded_text; do
  low=32768 high=2097152  # KiB
  while [ $((high - low)) -gt 8192 ]; do
    middle=$(((low + high) / 2))
    if fits "$middle" "$work/$text"; then high=$middle; else low=$middle; fi
  done
  limit=$((high + 24576))
  if ! fits "$limit" "$work/$text"; then
    echo "encode --reference of $text fails under $limit KiB, though it passed under $high"
    failed=1
  fi
  for ((under = limit; under >= high - 16384; under -= 4096)); do
    status=0
    ( limited "$under"; "$u32stream" encode < "$work/$text" ) > "$work/out" 2> "$work/err" || status=$?
    if [ "$status" = 0 ] && cmp -s "$work/out" "$work/counted"; then
      continue
    fi
    if [ "$under" = "$limit" ] || [ "$status" != 1 ] || [ -s "$work/out" ] ||
       [ "$(wc -l < "$work/err")" != 1 ] || ! grep -q '^u32stream: out of memory' "$work/err"; then
      echo "encode of $text under $under KiB: status $status, $(wc -c < "$work/out") bytes out, said:"
      cat "$work/err"; failed=1
    fi
  done
done
expect decode_piped "out of memory holding the values of a stream read from a pipe" \
  bash -c "'$u32stream' generate --count 100000000 --distinct 5 | '$u32stream' decode"

# Raw arrays: from a file, a 100 MB array is encoded with its reference
# given, and its stream decoded, straight through within 32 MiB of address
# space; from a pipe into a pipe, or to be counted, the values are held and
# do not fit.
"$u32stream" generate --count 25000000 --distinct 1000 > "$work/raw_stream"
"$u32stream" decode --output raw < "$work/raw_stream" > "$work/raw"
for row in "encode --input raw --reference 1000|raw|raw_stream" \
           "decode --output raw|raw_stream|raw"; do
  IFS='|' read -r arguments input expected <<< "$row"
  # shellcheck disable=SC2086
  if ! ( limited 32768; "$u32stream" $arguments ) < "$work/$input" > "$work/out" 2> "$work/err" ||
     ! cmp -s "$work/out" "$work/$expected"; then
    echo "$arguments of a file under 32 MiB: $(cat "$work/err")"; failed=1
  fi
done
held="out of memory holding [0-9]* values (4 bytes each): encode holds them"
expect_under 32768 "encode --input raw, counting" "$held" \
  "$u32stream" encode --input raw < "$work/raw"
expect_under 32768 "encode --input raw, piped" "$held" \
  bash -c "set -o pipefail; cat '$work/raw' | '$u32stream' encode --input raw --reference 1 | cat"
# From a pipe into a file written at its end the values go straight
# through, the count set at the end.
if ! cat "$work/raw" | ( limited 32768; "$u32stream" encode --input raw --reference 1000 ) \
     > "$work/out" 2> "$work/err" || ! cmp -s "$work/out" "$work/raw_stream"; then
  echo "encode --input raw --reference of a pipe into a file under 32 MiB: $(cat "$work/err")"; failed=1
fi
expect_under 32768 "decode --output raw, piped" \
  "out of memory holding the values of a stream read from a pipe .*(decode --output raw < FILE)" \
  bash -c "cat '$work/raw_stream' | '$u32stream' decode --output raw"
# Every limit where memory runs out: encode and decode, of text and raw
# arrays, from a file and from a pipe, counting or given the reference,
# either write the whole stream or fail with one line and nothing on
# standard output. The window runs from the least limit the program starts
# under to the least it succeeds under, found by bisection, and is swept in
# steps.
"$u32stream" generate --count 1000000 --distinct 600000 --seed 4 > "$work/sweep_stream"
"$u32stream" decode < "$work/sweep_stream" > "$work/sweep_text"
head -n -1 "$work/sweep_text" > "$work/sweep_counted_text"
# Plain numbers, the first line a value: the store holds one before the
# first block's room to parse is had.
grep -v '^#' "$work/sweep_text" > "$work/sweep_plain_text"
"$u32stream" decode --output raw < "$work/sweep_stream" > "$work/sweep_raw"
reference=$("$u32stream" info < "$work/sweep_stream" | sed -n 's/^reference: //p')
# Whether a "holding N values (SIZE)" in $work/err, if any, gives N's 4
# bytes each: in KiB below 1 MiB, rounded up.
held_size_fits() {
  local held values amount unit bytes
  held=$(sed -n 's/.*holding \([0-9]*\) values (\([0-9]*\) \([KM]iB\)).*/\1 \2 \3/p' "$work/err")
  [ -n "$held" ] || return 0
  read -r values amount unit <<< "$held"
  bytes=$((values * 4))
  if [ "$bytes" -lt 1048576 ]; then
    [ "$unit $amount" = "KiB $(((bytes + 1023) / 1024))" ]
  else
    [ "$unit $amount" = "MiB $(((bytes + 1048575) / 1048576))" ]
  fi
}
# Runs case $2 under $1 KiB: ok (the whole output), clean (status 1, one
# line, nothing out) or bad.
outcome() {
  local limit=$1 way arguments input expected status=0
  IFS='|' read -r way arguments input expected <<< "$2"
  if [ "$way" = pipe ]; then
    # shellcheck disable=SC2086
    cat "$work/$input" | ( limited "$limit"; "$u32stream" $arguments ) \
      > "$work/out" 2> "$work/err" || status=$?
  else
    # shellcheck disable=SC2086
    ( limited "$limit"; "$u32stream" $arguments ) < "$work/$input" \
      > "$work/out" 2> "$work/err" || status=$?
  fi
  if [ "$status" = 0 ] && [ ! -s "$work/err" ] && cmp -s "$work/out" "$work/$expected"; then
    echo ok
  elif [ "$status" = 1 ] && [ ! -s "$work/out" ] && [ "$(wc -l < "$work/err")" = 1 ] &&
       grep -q '^u32stream: out of memory' "$work/err" &&
       # The advice fits: a file is not told it is a pipe, and nothing is
       # told to split its input before a value was held, nor that it held
       # only the first line's value when the block's room to parse or its
       # values ran out after it, and the values held are given their size.
       { [ "$way" = pipe ] || ! grep -q 'from a pipe' "$work/err"; } &&
       ! grep -Eq 'holding [01] values' "$work/err" && held_size_fits; then
    echo clean
  else
    echo bad
  fi
}
# The least limit, to 256 KiB, under which "$@" succeeds, between $1 and $2.
least_passing() {
  local low=$1 high=$2
  shift 2
  while [ $((high - low)) -gt 256 ]; do
    local middle=$(((low + high) / 2))
    if "$@" "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}
starts() { ( limited "$1"; "$u32stream" --version ) > /dev/null 2>&1; }
passes() { [ "$(outcome "$2" "$1")" = ok ]; }
floor=$(least_passing 0 65536 starts)
for row in "file|encode|sweep_counted_text|sweep_stream" \
           "pipe|encode|sweep_counted_text|sweep_stream" \
           "file|encode --reference $reference|sweep_counted_text|sweep_stream" \
           "pipe|encode --reference $reference|sweep_counted_text|sweep_stream" \
           "file|encode|sweep_plain_text|sweep_stream" \
           "pipe|encode|sweep_plain_text|sweep_stream" \
           "file|encode --input raw|sweep_raw|sweep_stream" \
           "pipe|encode --input raw|sweep_raw|sweep_stream" \
           "file|encode --input raw --reference $reference|sweep_raw|sweep_stream" \
           "pipe|encode --input raw --reference $reference|sweep_raw|sweep_stream" \
           "file|decode|sweep_stream|sweep_text" \
           "pipe|decode|sweep_stream|sweep_text" \
           "file|decode --output raw|sweep_stream|sweep_raw" \
           "pipe|decode --output raw|sweep_stream|sweep_raw"; do
  # Just above the floor the process itself may not find room to start.
  low=$((floor + 512))
  high=$(least_passing "$low" 1048576 passes "$row")
  steps=40
  for ((step = 0; step < steps; ++step)); do
    limit=$((low + (high - low) * step / steps))
    if [ "$(outcome "$limit" "$row")" = bad ]; then
      echo "$row under $limit KiB (window $low to $high): $(wc -c < "$work/out") bytes out, said:"
      cat "$work/err"
      failed=1
    fi
  done
done

# Too little room for the threads' stacks (the usual 8 MiB each, so not
# `limited`): generate makes its values on fewer threads, down to this one.
status=0
( ulimit -v 20000; "$u32stream" generate --count 1000000 --distinct 10 ) \
  > "$work/out" 2> "$work/err" || status=$?
if [ "$status" != 0 ] || [ "$(wc -c < "$work/out")" != 4000008 ] || [ -s "$work/err" ]; then
  echo "generate under 20000 KiB: status $status, $(wc -c < "$work/out") bytes out, said:"; cat "$work/err"
  failed=1
fi
# range-characterize with more jobs than threads fit: whether a thread
# cannot start or a stream cannot get its buffers, the grid runs whole or it
# says so in one line; the threads race for the room, so it is run a few
# times.
if [ -n "$characterize" ]; then
  "$characterize" --max-distinct 64 --trials 2 --jobs 1 > "$work/table"
  for run in 1 2 3 4 5; do
    status=0
    ( ulimit -v 40000; "$characterize" --max-distinct 64 --trials 2 --jobs 8 ) \
      > "$work/out" 2> "$work/err" || status=$?
    if { [ "$status" != 0 ] || ! cmp -s "$work/out" "$work/table" || [ -s "$work/err" ]; } &&
       { [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
         ! grep -q '^range-characterize: out of memory' "$work/err"; }; then
      echo "range-characterize --jobs 8 under 40000 KiB, run $run: status $status, $(wc -c < "$work/out") bytes out, said:"
      cat "$work/err"
      failed=1
    fi
  done
  # A grid whose list of streams does not fit (19 million streams) says so
  # in the program's words; `timeout` ends a run that got the room after
  # all, which would take days.
  status=0
  ( ulimit -v 100000; timeout 60 "$characterize" --max-distinct 16777216 --trials 65536 ) \
    > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" != 1 ] || [ -s "$work/out" ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -q "^range-characterize: out of memory for the list of the grid's streams; give fewer --trials" "$work/err"; then
    echo "range-characterize's large grid under 100000 KiB: status $status, $(wc -c < "$work/out") bytes out, said:"
    cat "$work/err"
    failed=1
  fi
fi
exit "$failed"
