# Shared by the benchmark scripts (sourced): timing one command line, the
# median of a column of figures, and the machine they were measured on.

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
