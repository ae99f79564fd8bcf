#!/usr/bin/env bash
# range-estimate against the exact distinct counts one would run instead, on
# one generated stream: `u32stream info` on the stream itself,
# `LC_ALL=C sort -u | wc -l` on its values as text and numpy.unique on them
# as a raw array; time and peak memory of each, the commands alternating,
# medians.
#
#   bench/exact_counters.sh [--build DIR] [--values N] [--distinct D] [--runs R] [--work DIR]
#
# Defaults: build/release; 100,000,000 values with 1,000,000 distinct (or
# as many as the values, if fewer), all of 0 to D - 1 (dense: the estimate
# is exact); 3 runs.
set -euo pipefail

build=build/release
values=100000000
distinct=
runs=3
work=${TMPDIR:-/tmp}/exact-counters-bench
usage() {
  echo "usage: bench/exact_counters.sh [--build DIR] [--values N] [--distinct D] [--runs R] [--work DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --distinct) distinct=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) usage ;;
  esac
done

distinct=${distinct:-$((values < 1000000 ? values : 1000000))}

# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

estimate=$build/src/range-estimate
u32stream=$build/tools/u32stream
for tool in "$estimate" "$u32stream"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done
# Debian's python3 has numpy (python3-numpy); a python3 earlier on the PATH may not.
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c "import numpy" 2> /dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "bench: no python3 with numpy (Debian's python3-numpy)" >&2; exit 1; }

mkdir -p "$work"
name=$work/dense-$values-$distinct
stream=$name.u32
text=$name.txt
array=$name.raw
if [ ! -s "$stream" ]; then
  "$u32stream" generate --count "$values" --distinct "$distinct" --min 0 --max $((distinct - 1)) > "$stream"
fi
# The values alone, one a line: decode's text less its count and reference lines.
[ -s "$text" ] || "$u32stream" decode < "$stream" | grep -v '^#' > "$text"
[ -s "$array" ] || "$u32stream" decode --output raw < "$stream" > "$array"
cat "$stream" "$text" "$array" > /dev/null  # into the page cache

# Each case as it runs, under /usr/bin/time for its peak memory:
# range-estimate straight, since a shell around it would set the peak.
run_case() {
  local timed=(/usr/bin/time -f %M -o "$work/peak")
  case $1 in
    range_estimate) "${timed[@]}" "$estimate" < "$stream" ;;
    info) "${timed[@]}" "$u32stream" info < "$stream" | sed -n 's/^distinct: //p' ;;
    sort_u)
      # shellcheck disable=SC2016 # $1 is the inner shell's: the text's name
      "${timed[@]}" bash -c 'LC_ALL=C sort -u "$1" | wc -l' sort_u "$text" ;;
    numpy_unique)
      "${timed[@]}" "$python" -c \
        "import numpy as np, sys; print(np.unique(np.fromfile(sys.argv[1], '<u4')).size)" "$array" ;;
  esac
}
order=(range_estimate info sort_u numpy_unique)
declare -A shown=(
  [range_estimate]="range-estimate < STREAM"
  [info]="u32stream info < STREAM (its distinct line)"
  [sort_u]="LC_ALL=C sort -u TEXT \\| wc -l"
  [numpy_unique]="numpy.unique(numpy.fromfile(ARRAY, '<u4')).size"
)

declare -A times med peaks answers
for ((run = 0; run < runs; run++)); do
  for name in "${order[@]}"; do
    start=$(date +%s%N)
    answer=$(run_case "$name")
    end=$(date +%s%N)
    times[$name]+="$(echo "scale=6; ($end - $start) / 1000000000" | bc) "
    peaks[$name]+="$(cat "$work/peak") "
    answers[$name]=${answer//$'\n'/ }
  done
done

for name in "${order[@]}"; do
  med[$name]=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
done
machine
echo "stream: $values values, $distinct distinct, $(stat -c %s "$stream") bytes; text $(stat -c %s "$text") bytes; raw array $(stat -c %s "$array") bytes"
echo "page cache warm; $runs runs each, alternating, medians; wall time as the caller sees it, start-up included"
echo
table command answer "wall s" "peak MiB"
for name in "${order[@]}"; do
  peak=$(echo "${peaks[$name]}" | tr ' ' '\n' | grep . | median)
  row "${shown[$name]}" "${answers[$name]}" "$(printf '%.3f' "${med[$name]}")" "$(awk "BEGIN { printf \"%.1f\", $peak / 1024 }")"
done
echo
table case figure
row "u32stream info / range-estimate (wall)" "$(ratio "${med[info]}" "${med[range_estimate]}")"
row "sort -u / range-estimate (wall)" "$(ratio "${med[sort_u]}" "${med[range_estimate]}")"
row "numpy.unique / range-estimate (wall)" "$(ratio "${med[numpy_unique]}" "${med[range_estimate]}")"
