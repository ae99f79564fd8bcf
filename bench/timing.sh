# Shared by the benchmark scripts (sourced): timing one command line, timing
# a set of them in turn, the median of a column of figures, their ratios,
# peak memory, and the machine they were measured on.

# Seconds, to the microsecond, that one command line takes.
seconds() {
  local start end
  start=$(date +%s%N)
  bash -c "$1" > /dev/null
  end=$(date +%s%N)
  echo "scale=6; ($end - $start) / 1000000000" | bc
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print v[m]; else printf "%.6f\n", (v[m] + v[m + 1]) / 2 }'
}

machine() {
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -r)"
}

# For each name in the array `order`, sets med[name] to the median of the
# figures in times[name] (space-separated seconds) less `overhead`, what
# starting the timing shell costs, which it measures first.
medians() {
  local name raw
  overhead=$(for ((run = 0; run < 9; run++)); do seconds ":"; done | median)
  for name in "${order[@]}"; do
    raw=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median)
    med[$name]=$(echo "scale=6; r = $raw - $overhead; if (r < 0.000001) r = 0.000001; r" | bc)
  done
}

# Times the command line commands[name] of each name in `order`, `runs`
# times, the names alternating so that a drift of the machine's speed
# touches them all alike; then sets med[name] as medians does. An argument
# NAME=N times NAME at most N times, for a slow baseline.
time_commands() {
  declare -gA times med
  local -A most=()
  local limit run name
  for limit in "$@"; do
    most[${limit%=*}]=${limit#*=}
  done
  for ((run = 0; run < runs; run++)); do
    for name in "${order[@]}"; do
      if [ -n "${most[$name]:-}" ] && [ "$run" -ge "${most[$name]}" ]; then continue; fi
      times[$name]+="$(seconds "${commands[$name]}") "
    done
  done
  medians
}

# A row of a Markdown table, the form docs/performance.md keeps the figures
# in; `table` prints the head row and its rule.
row() {
  local line="|" field
  for field in "$@"; do line+=" $field |"; done
  echo "$line"
}
table() { row "$@"; printf '|'; printf -- '---|%.0s' "$@"; echo; }

# $1 / $2 to two decimals.
ratio() { printf '%.2f' "$(echo "scale=4; $1 / $2" | bc)"; }

# The peak resident memory, in MiB, of the command line $1.
rss_mib() { /usr/bin/time -f %M bash -c "$1" 2>&1 > /dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }
