#!/usr/bin/env bash
# Speed and memory of u32stream encode, decode and info, each against its
# yardstick on the same input, in one run: wc -l on the text, and for info
# bench/bitmap_counter, a plain one-thread bitmap counter. The commands
# alternate and the median of each is reported.
#
#   bench/u32stream.sh [--build DIR] [--values N] [--info-values N]
#                      [--info-distinct N] [--runs R] [--work DIR]
#
# encode is timed on decode's text less its reference line, and on the same
# numbers alone (a user's own data).
#
# Defaults: build/release; 50,000,000 values as text (about 537 MB);
# info on 200,000,000 values in random order with 50,000,000 distinct;
# 5 runs.
set -euo pipefail

build=build/release
values=50000000
info_values=200000000
info_distinct=50000000
runs=5
work=${TMPDIR:-/tmp}/u32stream-bench
usage() {
  echo "usage: bench/u32stream.sh [--build DIR] [--values N] [--info-values N] [--info-distinct N] [--runs R] [--work DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --info-values) info_values=$2; shift 2 ;;
    --info-distinct) info_distinct=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) usage ;;
  esac
done

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

u32stream=$build/tools/u32stream
counter=$build/bench/bitmap_counter
for tool in "$u32stream" "$counter"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done

mkdir -p "$work"
stream=$work/text-$values.u32
text=$work/text-$values.txt        # as decode writes it
unreferenced=$work/text-$values-unreferenced.txt  # without its last line
plain=$work/text-$values-plain.txt  # the numbers alone, as users' own data
info_stream=$work/info-$info_values-$info_distinct.u32
small=$work/small.u32
[ -s "$stream" ] || "$u32stream" generate --count "$values" --distinct $((values / 2)) > "$stream"
[ -s "$text" ] || "$u32stream" decode < "$stream" > "$text"
[ -s "$unreferenced" ] || head -n -1 "$text" > "$unreferenced"
[ -s "$plain" ] || grep -v '^#' "$text" > "$plain"
[ -s "$info_stream" ] || "$u32stream" generate --count "$info_values" --distinct "$info_distinct" > "$info_stream"
"$u32stream" generate --count 254 --distinct 100 > "$small"
cat "$stream" "$text" "$unreferenced" "$plain" "$info_stream" > /dev/null  # into the page cache

declare -A commands=(
  [wc_text]="wc -l < $unreferenced"
  [encode_reference]="$u32stream encode --reference 1 < $unreferenced"
  [encode_counting]="$u32stream encode < $unreferenced"
  [encode_plain_reference]="$u32stream encode --reference 1 < $plain"
  [encode_plain_counting]="$u32stream encode < $plain"
  [wc_decoded]="wc -l < $text"
  [decode]="$u32stream decode < $stream"
  [bitmap_counter]="$counter < $info_stream"
  [info]="$u32stream info < $info_stream"
)
order=(wc_text encode_reference encode_counting encode_plain_reference encode_plain_counting
       wc_decoded decode bitmap_counter info)
time_commands


machine
echo "text: $values values, $(stat -c %s "$unreferenced") bytes; info: $info_values values, $info_distinct distinct, random order"
echo "page cache warm; $runs runs each, medians, less ${overhead}s of shell start-up"
echo
printf '%-20s %10s\n' "command" "seconds"
for name in "${order[@]}"; do
  printf '%-20s %10s\n' "$name" "${med[$name]}"
done
echo
printf '%-64s %8s %s\n' "case" "figure" "target"
printf '%-64s %8s %s\n' "encode --reference R / wc -l, same text" "$(ratio "${med[encode_reference]}" "${med[wc_text]}")" "<= 5"
printf '%-64s %8s %s\n' "encode counting distinct / encode --reference R, plain numbers" "$(ratio "${med[encode_plain_counting]}" "${med[encode_plain_reference]}")" "<= 1.5"
printf '%-64s %8s %s\n' "  the same on decode's text less its reference line" "$(ratio "${med[encode_counting]}" "${med[encode_reference]}")" ""
printf '%-64s %8s %s\n' "decode / wc -l on the text it writes" "$(ratio "${med[decode]}" "${med[wc_decoded]}")" "<= 5"
printf '%-64s %8s %s\n' "info / one-thread bitmap counter (${med[bitmap_counter]} s)" "$(ratio "${med[info]}" "${med[bitmap_counter]}")" "<= 0.6"
printf '%-64s %8s %s\n' "peak RSS of encode, MiB, --reference 1 / counting, same text" \
  "$(rss_mib "$u32stream encode --reference 1 < $unreferenced") / $(rss_mib "$u32stream encode < $unreferenced")" ""
printf '%-64s %8s %s\n' "peak RSS of info, MiB, this stream" "$(rss_mib "$u32stream info < $info_stream")" "<= 520"
printf '%-64s %8s %s\n' "peak RSS of decode, MiB, 1 KiB file / ${values}-value file" \
  "$(rss_mib "$u32stream decode < $small") / $(rss_mib "$u32stream decode < $stream")" "constant"
