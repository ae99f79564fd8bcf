#!/usr/bin/env bash
# Throughput and memory of range-estimate against a bare block reader, a
# bare reader that enlarges its pipe, and a per-field baseline, in one run,
# with the cases alternating and the median of each reported.
#
#   bench/run.sh [--build DIR] [--values N] [--runs R] [--work DIR]
#
# Defaults: build/release, 268435455 values (a 1 GiB stream), 7 runs.
set -euo pipefail

build=build/release
values=268435455
runs=7
work=${TMPDIR:-/tmp}/range-estimate-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: bench/run.sh [--build DIR] [--values N] [--runs R] [--work DIR]" >&2; exit 2 ;;
  esac
done

estimate=$build/src/range-estimate
bare=$build/bench/bare_reader
per_field=$build/bench/per_field_baseline
u32stream=$build/tools/u32stream
for tool in "$estimate" "$bare" "$per_field" "$u32stream"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done

mkdir -p "$work"
stream=$work/stream-$values.u32
small=$work/stream-256.u32
[ -s "$stream" ] || "$u32stream" generate --count "$values" --distinct $((values < 1000000 ? values : 1000000)) > "$stream"
"$u32stream" generate --count 254 --distinct 100 > "$small"
cat "$stream" > /dev/null  # into the page cache
bytes=$(stat -c %s "$stream")

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

declare -A commands=(
  [estimate_file]="$estimate < $stream"
  [bare_file]="$bare < $stream"
  [estimate_pipe]="cat $stream | $estimate"
  [bare_pipe]="cat $stream | $bare --grow-pipe"
  [per_field_file]="$per_field < $stream"
)
order=(estimate_file bare_file estimate_pipe bare_pipe per_field_file)
# The per-field baseline is slow; three runs of it are plenty.
time_commands per_field_file=3

rss_kib() { /usr/bin/time -f %M "$estimate" < "$1" 2>&1 >/dev/null | tail -1; }

gbps() { echo "scale=2; $bytes / $1 / 1000000000" | bc; }

machine
echo "stream: $values values, $bytes bytes, page cache warm; $runs runs each, medians, less ${overhead}s of shell start-up"
echo
table command seconds GB/s
for name in "${order[@]}"; do
  row "$name" "${med[$name]}" "$(gbps "${med[$name]}")"
done
echo
table case figure target
row "file on standard input: range-estimate / bare reader" "$(ratio "${med[estimate_file]}" "${med[bare_file]}")" "at most 1.2"
row "cat file \|: range-estimate / bare reader enlarging its pipe" "$(ratio "${med[estimate_pipe]}" "${med[bare_pipe]}")" "at most 1.1"
row "per-field baseline / range-estimate, file on standard input" "$(ratio "${med[per_field_file]}" "${med[estimate_file]}")" "at least 40"
row "peak resident memory, KiB, 1 KiB stream" "$(rss_kib "$small")" "at most 4096"
row "peak resident memory, KiB, this stream" "$(rss_kib "$stream")" "at most 4096"
