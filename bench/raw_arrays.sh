#!/usr/bin/env bash
# Speed and memory of u32stream's raw arrays, each against cat of the same
# file in one run: encode --input raw (from a file with --reference, from a
# pipe, and counting the distinct values) and decode --output raw (from a
# file and from a pipe; a pipe against bench/bare_reader, which reads it
# as u32stream does and does nothing with the bytes). The commands alternate and the median of each is
# reported.
#
#   bench/raw_arrays.sh [--build DIR] [--values N] [--runs R] [--work DIR]
#
# Defaults: build/release; 50,000,000 values (a 200 MB array) with
# 25,000,000 distinct in random order; 5 runs.
set -euo pipefail

build=build/release
values=50000000
runs=5
work=${TMPDIR:-/tmp}/u32stream-bench
usage() {
  echo "usage: bench/raw_arrays.sh [--build DIR] [--values N] [--runs R] [--work DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) usage ;;
  esac
done

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

u32stream=$build/tools/u32stream
bare=$build/bench/bare_reader
for tool in "$u32stream" "$bare"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done

mkdir -p "$work"
stream=$work/raw-$values.stream
array=$work/raw-$values.u32
small_stream=$work/raw-small.stream
small_array=$work/raw-small.u32
[ -s "$stream" ] || "$u32stream" generate --count "$values" --distinct $((values / 2)) > "$stream"
[ -s "$array" ] || "$u32stream" decode --output raw < "$stream" > "$array"
"$u32stream" generate --count 254 --distinct 100 > "$small_stream"
"$u32stream" decode --output raw < "$small_stream" > "$small_array"
cat "$stream" "$array" > /dev/null  # into the page cache

declare -A commands=(
  [cat_array]="cat $array"
  [encode_file_reference]="$u32stream encode --input raw --reference 1 < $array"
  [bare_pipe]="cat $array | $bare --grow-pipe"
  [encode_pipe_reference]="cat $array | $u32stream encode --input raw --reference 1"
  [encode_counting]="$u32stream encode --input raw < $array"
  [cat_stream]="cat $stream"
  [decode_file]="$u32stream decode --output raw < $stream"
  [decode_pipe]="cat $stream | $u32stream decode --output raw"
)
order=(cat_array encode_file_reference bare_pipe encode_pipe_reference encode_counting
       cat_stream decode_file decode_pipe)
time_commands


machine
echo "array: $values values, $(stat -c %s "$array") bytes, $((values / 2)) distinct, random order"
echo "page cache warm; $runs runs each, medians, less ${overhead}s of shell start-up; output to /dev/null"
echo
table command seconds
for name in "${order[@]}"; do
  row "$name" "${med[$name]}"
done
echo
table case figure
row "encode --input raw --reference 1 < FILE / cat FILE" "$(ratio "${med[encode_file_reference]}" "${med[cat_array]}")"
row "the same from a pipe: cat FILE \| encode ... / cat FILE \| bare" "$(ratio "${med[encode_pipe_reference]}" "${med[bare_pipe]}")"
row "counting the distinct values, from the file / cat FILE" "$(ratio "${med[encode_counting]}" "${med[cat_array]}")"
row "decode --output raw < STREAM / cat STREAM" "$(ratio "${med[decode_file]}" "${med[cat_stream]}")"
row "the same from a pipe: cat STREAM \| decode ... / cat FILE \| bare" "$(ratio "${med[decode_pipe]}" "${med[bare_pipe]}")"
# The command runs in a shell of its own, so that a pipe's cat is not what
# is measured: exec makes u32stream the measured process where it is the
# only one.
row "peak RSS, MiB, encode --input raw --reference 1, 1 KiB / big file" \
  "$(rss_mib "exec $u32stream encode --input raw --reference 1 < $small_array") / $(rss_mib "exec $u32stream encode --input raw --reference 1 < $array")"
row "peak RSS, MiB, encode --input raw --reference 1 from a pipe" \
  "$(/usr/bin/time -f %M "$u32stream" encode --input raw --reference 1 < <(cat "$array") 2>&1 > /dev/null | awk '{ printf "%.1f", $1 / 1024 }')"
row "peak RSS, MiB, encode --input raw counting, big file" \
  "$(rss_mib "exec $u32stream encode --input raw < $array")"
row "peak RSS, MiB, decode --output raw, 1 KiB / big file" \
  "$(rss_mib "exec $u32stream decode --output raw < $small_stream") / $(rss_mib "exec $u32stream decode --output raw < $stream")"
row "peak RSS, MiB, decode --output raw from a pipe, big stream" \
  "$(/usr/bin/time -f %M "$u32stream" decode --output raw < <(cat "$stream") 2>&1 > /dev/null | awk '{ printf "%.1f", $1 / 1024 }')"
