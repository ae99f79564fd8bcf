#!/usr/bin/env bash
# Speed, CPU time and memory of u32stream encode, decode, info and generate,
# each against its yardstick on the same input, in one run: wc -l on the
# text, and for info bench/bitmap_counter, a plain one-thread bitmap
# counter. Each case runs on every CPU the script may use, on the CPUs of
# --cpus (two by default), and on one (CPU time's yardstick), the
# yardsticks pinned alike; the commands alternate and the median of each is
# reported, wall time beside CPU time (user + system; of a case fed by
# cat, the reader's), as markdown tables
# in the form docs/performance.md uses, with the targets of every CPU and
# of --cpus. bench/parallel_yardstick's fixed jobs (arithmetic; fresh
# pages written; the text read through a mapping) show what the machine
# itself adds to CPU time on more CPUs, beside the CPU-time targets.
#
#   bench/u32stream.sh [--build DIR] [--values N] [--info-values N]
#                      [--info-distinct N] [--runs R] [--cpus LIST]
#                      [--large N] [--work DIR] [--cases LIST]
#                      [--before U32STREAM]
#
# decode is timed from the file and through a pipe (cat STREAM |), where
# the values are held until the reference, and from the file into a pipe
# (| wc -l), where the writing costs. --cases runs only the cases
# named (comma-separated, as in the tables); --before U32STREAM times that
# build beside this one in every u32stream case run (NAME_before after
# NAME), for a change measured in one run.
#
# encode is timed on decode's text less its reference line, from the file
# and through a pipe (cat TEXT |, read as the pipe fills), and on the same
# numbers alone (a user's own data), counting once the text is read, into
# /dev/null, where the values are held, and into a file (_file), where
# with the reference given they are written as they are read, as they are
# of decode's whole text (encode_decoded_file), its reference line last.
# The file is a new one each run, removed before the timing: on ext4 a file
# the shell empties with > waits for the last run's writing to let go of
# its pages, and once emptied and written again has its writing started at
# the close (auto_da_alloc), which made cat's copy of the stream 1.5 times
# as slow as into a new file (docs/performance.md, "a new file or one
# written over");
# --large N adds plain numbers of N values, a held count of more than the
# default's (past 2^27, the counting once went to the 512 MiB bitmap).
#
# Defaults: build/release; 50,000,000 values as text (about 537 MB);
# info on 200,000,000 values in random order with 50,000,000 distinct;
# 5 runs; --cpus 0,1.
set -euo pipefail

build=build/release
values=50000000
info_values=200000000
info_distinct=50000000
runs=5
cpus=0,1
large=0
cases=""
before=""
work=${TMPDIR:-/tmp}/u32stream-bench
usage() {
  echo "usage: bench/u32stream.sh [--build DIR] [--values N] [--info-values N] [--info-distinct N] [--runs R] [--cpus LIST] [--large N] [--work DIR] [--cases LIST] [--before U32STREAM]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --values) values=$2; shift 2 ;;
    --info-values) info_values=$2; shift 2 ;;
    --info-distinct) info_distinct=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --cases) cases=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    *) usage ;;
  esac
done

u32stream=$build/tools/u32stream
counter=$build/bench/bitmap_counter
yardstick=$build/bench/parallel_yardstick
for tool in "$u32stream" "$counter" "$yardstick"; do
  [ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
done
command -v taskset > /dev/null || { echo "bench: taskset (util-linux) is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time (Debian's time) is needed" >&2; exit 1; }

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
inputs=("$stream" "$text" "$unreferenced" "$plain" "$info_stream")
if [ "$large" -gt 0 ]; then
  large_plain=$work/large-$large-plain.txt
  [ -s "$large_plain" ] || "$u32stream" generate --count "$large" --distinct $((large / 2)) |
    "$u32stream" decode | grep -v '^#' > "$large_plain"
  inputs+=("$large_plain")
fi
cat "${inputs[@]}" > /dev/null  # into the page cache

declare -A commands=(
  [wc_text]="wc -l < $unreferenced"
  [encode_reference]="$u32stream encode --reference 1 < $unreferenced"
  [encode_pipe_reference]="cat $unreferenced | $u32stream encode --reference 1"
  [encode_counting]="$u32stream encode < $unreferenced"
  [encode_reference_file]="$u32stream encode --reference 1 < $unreferenced > $work/encoded.u32"
  [encode_counting_file]="$u32stream encode < $unreferenced > $work/encoded.u32"
  [encode_decoded_file]="$u32stream encode < $text > $work/encoded.u32"
  [wc_plain]="wc -l < $plain"
  [encode_plain_reference]="$u32stream encode --reference 1 < $plain"
  [encode_plain_counting]="$u32stream encode < $plain"
  [wc_decoded]="wc -l < $text"
  [decode]="$u32stream decode < $stream"
  [decode_pipe]="cat $stream | $u32stream decode"
  [decode_to_pipe]="$u32stream decode < $stream | wc -l"
  [bitmap_counter]="$counter < $info_stream"
  [info]="$u32stream info < $info_stream"
  [generate]="$u32stream generate --count $values --distinct $((values / 2))"
  [yardstick_compute]="$yardstick compute"
  [yardstick_pages]="$yardstick pages"
  [yardstick_read]="$yardstick read < $unreferenced"
)
order=(wc_text encode_reference encode_pipe_reference encode_counting encode_reference_file
       encode_counting_file encode_decoded_file wc_plain encode_plain_reference
       encode_plain_counting wc_decoded decode decode_pipe decode_to_pipe
       bitmap_counter info generate yardstick_compute yardstick_pages yardstick_read)
if [ "$large" -gt 0 ]; then
  commands[wc_large]="wc -l < $large_plain"
  commands[encode_large_reference]="$u32stream encode --reference 1 < $large_plain"
  commands[encode_large_counting]="$u32stream encode < $large_plain"
  order+=(wc_large encode_large_reference encode_large_counting)
fi
if [ -n "$cases" ]; then
  chosen=()
  for name in "${order[@]}"; do
    case ",$cases," in *",$name,"*) chosen+=("$name") ;; esac
  done
  order=("${chosen[@]}")
fi

if [ -n "$before" ]; then
  [ -x "$before" ] || { echo "bench: $before is not built" >&2; exit 1; }
  # Each case of this build's is followed by the same of the other's.
  paired=()
  for name in "${order[@]}"; do
    paired+=("$name")
    case "${commands[$name]}" in
      *"$u32stream "*)
        commands[${name}_before]=${commands[$name]//$u32stream/$before}
        paired+=("${name}_before") ;;
    esac
  done
  order=("${paired[@]}")
fi
# The CPU sets: every CPU this script may use, --cpus, one.
all_cpus=$(taskset -pc $$ | sed 's/.*: //')
sets=("$all_cpus" "$cpus" "$(echo "$all_cpus" | sed 's/[-,].*//')")
set_names=("every CPU ($(nproc))" "--cpus $cpus" "one CPU")

# Wall seconds, CPU seconds (user + system) and peak resident KiB of one
# command line on CPU set $1. Of a case fed by cat (cat FILE | READER) the
# CPU time is the reader's alone: on more than one CPU cat spins in the
# kernel on the pipe's lock while the reader copies out of it (cat took
# 0.20 to 0.25 s of system time feeding decode on 15 CPUs, 0.05 to 0.07 on
# one), which is no work of the reader's.
measure() {
  local command=$2 cpu_time=$work/time
  case "$command" in
    "cat "*" | "*)
      cpu_time=$work/reader_time
      command="${command%% | *} | /usr/bin/time -f '%e %U %S' -o '$cpu_time' ${command#* | }" ;;
  esac
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" taskset -c "$1" bash -c "$command" > /dev/null
  awk 'NR == FNR { cpu = $2 + $3; next } { printf "%s %.2f %s\n", $1, cpu, $4 }' \
    "$cpu_time" "$work/time"
}
median() {
  sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print v[m]; else printf "%.2f\n", (v[m] + v[m + 1]) / 2 }'
}

# Each case runs on each CPU set in turn, so that the CPU time on every CPU
# and on one, whose ratio is a target, come from runs seconds apart: a
# shared host's pace drifts over the minutes a whole set of cases takes.
declare -A wall cpu rss
for ((run = 0; run < runs; run++)); do
  for name in "${order[@]}"; do
    for s in "${!sets[@]}"; do
      rm -f "$work/encoded.u32"
      read -r w c m <<< "$(measure "${sets[$s]}" "${commands[$name]}")"
      wall[$s,$name]+="$w "
      cpu[$s,$name]+="$c "
      rss[$s,$name]+="$m "
    done
  done
done
# The least and the greatest of a column of figures, "0.11 to 0.13".
span() { sort -n | awk 'NR == 1 { least = $1 } { most = $1 } END { print least " to " most }'; }

declare -A W S C R
for s in "${!sets[@]}"; do
  for name in "${order[@]}"; do
    W[$s,$name]=$(echo "${wall[$s,$name]}" | tr ' ' '\n' | grep . | median)
    S[$s,$name]=$(echo "${wall[$s,$name]}" | tr ' ' '\n' | grep . | span)
    C[$s,$name]=$(echo "${cpu[$s,$name]}" | tr ' ' '\n' | grep . | median)
    R[$s,$name]=$(echo "${rss[$s,$name]}" | tr ' ' '\n' | grep . | median)
  done
done
# Cases left out by --cases show as "-" in the targets.
for s in "${!sets[@]}"; do
  for name in "${!commands[@]}"; do
    W[$s,$name]=${W[$s,$name]:-} S[$s,$name]=${S[$s,$name]:-} C[$s,$name]=${C[$s,$name]:-} R[$s,$name]=${R[$s,$name]:-0}
  done
done

ratio() { echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "-" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

echo "CPU: $(lscpu | sed -n 's/^Model name: *//p'), family $(lscpu | sed -n 's/^CPU family: *//p') model $(lscpu | sed -n 's/^Model: *//p'), $(nproc) CPUs; Linux $(uname -r)"
echo "text: $values values, $(stat -c %s "$unreferenced") bytes; info: $info_values values, $info_distinct distinct, random order"
echo "page cache warm; $runs runs each, medians; CPU = user + system seconds"
for s in 0 1 2; do
  echo
  echo "#### ${set_names[$s]}: taskset -c ${sets[$s]}"
  echo
  echo "| command | wall s | wall s, least to greatest | CPU s | CPU / one CPU's | peak MiB |"
  echo "|---|---|---|---|---|---|"
  for name in "${order[@]}"; do
    echo "| $name | ${W[$s,$name]} | ${S[$s,$name]} | ${C[$s,$name]} | $(ratio "${C[$s,$name]}" "${C[2,$name]}") | $(mib "${R[$s,$name]}") |"
  done
  echo
  # One CPU is the yardstick of CPU time; its one target is encode into a
  # file, which holds nothing.
  if [ "$s" = 2 ]; then
    echo "| case | figure | target |"
    echo "|---|---|---|"
    echo "| encode --reference R into a file / wc -l, same text (wall) | $(ratio "${W[$s,encode_reference_file]}" "${W[$s,wc_text]}") | at most 4 |"
    continue
  fi
  # The counting and CPU-time targets are set for every CPU only.
  if [ "$s" = 0 ]; then fast=1.5 slow=0.3 most="at most 1.3" counter_cpu="at most 1.3"; else fast=3 slow=0.6 most="" counter_cpu=""; fi
  echo "| case | figure | target |"
  echo "|---|---|---|"
  echo "| encode --reference R / wc -l, same text (wall) | $(ratio "${W[$s,encode_reference]}" "${W[$s,wc_text]}") | at most $fast |"
  echo "| encode --reference R into a file / wc -l, same text (wall) | $(ratio "${W[$s,encode_reference_file]}" "${W[$s,wc_text]}") | at most $fast |"
  echo "| decode / wc -l on the text it writes (wall) | $(ratio "${W[$s,decode]}" "${W[$s,wc_decoded]}") | at most $fast |"
  echo "| decode through a pipe / wc -l on the text it writes (wall) | $(ratio "${W[$s,decode_pipe]}" "${W[$s,wc_decoded]}") | |"
  echo "| info / one-thread bitmap counter (wall) | $(ratio "${W[$s,info]}" "${W[$s,bitmap_counter]}") | at most $slow |"
  echo "| encode counting / encode --reference R, plain numbers (wall) | $(ratio "${W[$s,encode_plain_counting]}" "${W[$s,encode_plain_reference]}") | $most |"
  echo "| encode counting / encode --reference R, decode's text (wall) | $(ratio "${W[$s,encode_counting]}" "${W[$s,encode_reference]}") | $most |"
  if [ "$large" -gt 0 ]; then
    echo "| encode counting / encode --reference R, $large plain numbers (wall) | $(ratio "${W[$s,encode_large_counting]}" "${W[$s,encode_large_reference]}") | |"
  fi
  # info's CPU time is held to the counter's, below, not to its own on one.
  for name in encode_reference encode_reference_file encode_plain_counting decode decode_pipe info; do
    target=$most
    [ "$name" != info ] || target=""
    echo "| CPU of $name / the same on one CPU | $(ratio "${C[$s,$name]}" "${C[2,$name]}") | $target |"
  done
  # What the machine adds to a fixed job's CPU time on these CPUs: the
  # floor under the ratios above on this run.
  for name in yardstick_compute yardstick_pages yardstick_read; do
    echo "| CPU of $name / the same on one CPU (the machine's own) | $(ratio "${C[$s,$name]}" "${C[2,$name]}") | |"
  done
  echo "| CPU of info / CPU of the one-thread bitmap counter | $(ratio "${C[$s,info]}" "${C[$s,bitmap_counter]}") | $counter_cpu |"
  echo "| peak MiB of encode counting / --reference R + 4 bytes a value | $(mib "${R[$s,encode_plain_counting]}") / $(( $(mib "${R[$s,encode_plain_reference]}") + values * 4 / 1048576 )) | at most 1 |"
  echo "| peak MiB of encode --reference R into a file | $(mib "${R[$s,encode_reference_file]}") | at most 64 |"
  echo "| peak MiB of info | $(mib "${R[$s,info]}") | at most 640 |"
done
echo
echo "peak MiB of decode of a file, 1 KiB / $values values: $(mib "$( /usr/bin/time -f %M -o "$work/time" "$u32stream" decode < "$small" > /dev/null; cat "$work/time")") / $(mib "${R[0,decode]}") (constant)"
