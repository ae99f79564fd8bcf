#!/usr/bin/env bash
# Where encode's time goes as the digit scan changes: `encode --reference 1`
# of one or more u32stream builds against `wc -l` on the same text, on all
# cores, on one and on two, wall time and CPU time (user + system, and
# each alone: the system's share is mostly the kernel zeroing the pages
# the values go to, and varies most) beside it, the commands alternating,
# medians printed.
#
#   bench/digit_scan.sh [--runs R] [--work DIR] U32STREAM...
#
# The text is decode's for 50,000,000 values less its reference line, as in
# bench/u32stream.sh, made with the first build named. Defaults: 7 runs.
set -euo pipefail

runs=7
work=${TMPDIR:-/tmp}/u32stream-bench
usage() {
  echo "usage: bench/digit_scan.sh [--runs R] [--work DIR] U32STREAM..." >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || usage
for tool in "$@"; do
  [ -x "$tool" ] || { echo "bench: $tool is not an executable" >&2; exit 1; }
done

mkdir -p "$work"
text=$work/text-50000000-unreferenced.txt
[ -s "$text" ] || "$1" generate --count 50000000 --distinct 25000000 |
  "$1" decode | head -n -1 > "$text"
cat "$text" > /dev/null  # into the page cache

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -r)"
echo "text: $(stat -c %s "$text") bytes; $runs runs a case; medians of wall time and CPU time (user + system, and each)"
commands=("wc -l")
for tool in "$@"; do
  commands+=("$tool encode --reference 1")
done
for cpus in all 0 0,1; do
  declare -A walls=() cpu=() users=() systems=()
  for ((run = 0; run < runs; run++)); do
    for command in "${commands[@]}"; do
      pin=()
      [ "$cpus" = all ] || pin=(taskset -c "$cpus")
      # shellcheck disable=SC2086
      read -r wall user system < <({ /usr/bin/time -f "%e %U %S" "${pin[@]}" $command < "$text" > /dev/null; } 2>&1 | tail -1)
      walls[$command]+="$wall "
      cpu[$command]+="$(echo "$user + $system" | bc) "
      users[$command]+="$user "
      systems[$command]+="$system "
    done
  done
  median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  yard=$(echo "${walls[wc -l]}" | median)
  echo "cores: $cpus"
  for command in "${commands[@]}"; do
    wall=$(echo "${walls[$command]}" | median)
    echo "  $command: wall $wall s ($(echo "scale=2; $wall / $yard" | bc) x wc -l), CPU $(echo "${cpu[$command]}" | median) s (user $(echo "${users[$command]}" | median), system $(echo "${systems[$command]}" | median))"
  done
  unset walls cpu users systems
done
