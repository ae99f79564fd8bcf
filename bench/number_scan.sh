#!/usr/bin/env bash
# Encode's number scan, each build of it, from one or more builds of
# number_scan_bench side by side: the builds alternating run by run, the
# best and the median GB/s of text and cycles a number of each case, as a
# Markdown table. On a shared machine the best run is closest to what the
# code itself costs; the median shows how far the others strayed.
#
#   bench/number_scan.sh [--runs R] [NAME=]NUMBER_SCAN_BENCH...
#
# NAME heads the build's column (the path by default). Defaults: 7 runs.
set -euo pipefail
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"

runs=7
usage() {
  echo "usage: bench/number_scan.sh [--runs R] [NAME=]NUMBER_SCAN_BENCH..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
names=() tools=()
for build in "$@"; do
  case "$build" in
    *=*) names+=("${build%%=*}"); tools+=("${build#*=}") ;;
    *) names+=("$build"); tools+=("$build") ;;
  esac
  [ -x "${tools[-1]}" ] || { echo "bench: ${tools[-1]} is not an executable" >&2; exit 1; }
done

machine
echo "core: $(lscpu | sed -n 's/^Model name: *//p'), family $(lscpu | sed -n 's/^CPU family: *//p'), model $(lscpu | sed -n 's/^Model: *//p')"
declare -A rate=() cycles=()
cases=()
for ((run = 0; run < runs; run++)); do
  for index in "${!tools[@]}"; do
    # CSV rows: "name",iterations,real,cpu,unit,bytes/s,,,,,cycles,seconds
    while IFS=, read -r name _ _ _ _ bytes _ _ _ _ cycle _; do
      name=${name//\"/}
      key="$index ${name#number_scan/}"
      [ -n "${rate[$key]:-}" ] || [ "$index" != 0 ] || cases+=("${name#number_scan/}")
      rate[$key]+="$(awk -v b="$bytes" 'BEGIN { printf "%.3f", b / 1e9 }') "
      cycles[$key]+="$cycle "
    done < <("${tools[$index]}" --benchmark_format=csv 2> /dev/null | grep '^"number_scan/')
  done
done
clock=$({ "${tools[0]}" --benchmark_filter=none 2> /dev/null || true; } | sed -n 's/.*: \(.*\) GHz/\1/p')
echo "core clock from dependent additions: $clock GHz; best (median) of $runs runs"
heads=("case (variant/values)")
for name in "${names[@]}"; do heads+=("$name: GB/s" "$name: cycles/number"); done
table "${heads[@]}"
# "best (median)" of the figures $1, to $2 decimals, best being $3.
figures() {
  local sorted
  sorted=$(echo "$1" | tr ' ' '\n' | grep . | sort -g)
  local best
  if [ "$3" = max ]; then best=$(echo "$sorted" | tail -1); else best=$(echo "$sorted" | head -1); fi
  printf "%.${2}f (%.${2}f)" "$best" "$(echo "$sorted" | median)"
}
for name in "${cases[@]}"; do
  fields=("$name")
  for index in "${!tools[@]}"; do
    key="$index $name"
    if [ -z "${rate[$key]:-}" ]; then fields+=("-" "-"); continue; fi
    fields+=("$(figures "${rate[$key]}" 2 max)" "$(figures "${cycles[$key]}" 1 min)")
  done
  row "${fields[@]}"
done
