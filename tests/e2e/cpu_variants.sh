#!/usr/bin/env bash
# Every build of the vector code run end to end, by running the programs on
# CPUs that call for each.
#
#   tests/e2e/cpu_variants.sh BUILD_DIR
#
# range-estimate (a long stream, a short one, a truncated one) and u32stream
# (encode of decoded text and of plain numbers, with and without a number
# that stops the parse, decode and info) run natively, under qemu-x86_64
# -cpu Nehalem (no AVX2: the plain builds) and -cpu Haswell (AVX2, no
# AVX-512: qemu emulates none); each run's standard output, standard error
# and exit status must be the native run's, byte for byte. The native run
# takes the AVX-512 builds where the machine has them. So that qemu cannot
# run the wrong builds unseen, the dispatch tests run the same ways: each
# asserts that the variant chosen is the one the CPU's features call for,
# and names it, and the name must be the one that CPU model calls for.
set -euo pipefail
build=$1
estimate=$build/src/range-estimate
u32stream=$build/tools/u32stream
core_tests=$build/tests/core_tests
codec_tests=$build/tests/text_codec_tests
for program in "$estimate" "$u32stream" "$core_tests" "$codec_tests"; do
  [ -x "$program" ] || { echo "cpu_variants: $program is not built" >&2; exit 1; }
done
if [ "$(uname -m)" != x86_64 ]; then
  echo "cpu_variants: the vector builds are x86-64's; nothing to run on $(uname -m)"
  exit 0
fi
command -v qemu-x86_64 > /dev/null ||
  { echo "cpu_variants: qemu-x86_64 is needed (Debian's qemu-user)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Inputs: long enough that every scan runs its vector loop many times.
"$u32stream" generate --count 300000 --distinct 20000 > "$work/long.u32"
"$u32stream" generate --count 5 --distinct 3 > "$work/small.u32"
head -c 1000 "$work/long.u32" > "$work/truncated.u32"
"$u32stream" decode < "$work/long.u32" > "$work/long.txt"
grep -v '^#' "$work/long.txt" > "$work/plain.txt"
# A number too large for 32 bits far into the text, where the vector loop
# meets it; a byte that is neither digit nor white space further on.
{ head -n 200000 "$work/plain.txt"; echo 4294967296; cat "$work/plain.txt"; } > "$work/too_large.txt"
{ head -n 250000 "$work/plain.txt"; printf '12\x0b34 5x\n'; cat "$work/plain.txt"; } > "$work/bad_byte.txt"

# name|program and arguments|input
cases=(
  "estimate_long|$estimate|long.u32"
  "estimate_small|$estimate|small.u32"
  "estimate_truncated|$estimate|truncated.u32"
  "encode_text|$u32stream encode|long.txt"
  "encode_plain|$u32stream encode --reference 7|plain.txt"
  "encode_too_large|$u32stream encode --reference 7|too_large.txt"
  "encode_bad_byte|$u32stream encode --reference 7|bad_byte.txt"
  "decode|$u32stream decode|long.u32"
  "info|$u32stream info|long.u32"
)

# What a CPU model's run is held against: the variant it calls for.
native=plain
if grep -qw avx2 /proc/cpuinfo; then
  native=avx2
  if grep -qw avx512f /proc/cpuinfo && grep -qw avx512bw /proc/cpuinfo; then
    native=avx512
  fi
fi
# Haswell less the features qemu's TCG lacks, of which it would warn on
# standard error, once for each thread.
runners=("native|$native|" "Nehalem|plain|qemu-x86_64 -cpu Nehalem"
         "Haswell|avx2|qemu-x86_64 -cpu Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-invpcid,-rtm")

declare -A parts=([out]="standard output" [err]="standard error" [status]="exit status")
failed=0
fail() {
  echo "cpu_variants: $*"
  failed=1
}

for runner in "${runners[@]}"; do
  IFS='|' read -r cpu expected prefix <<< "$runner"
  mkdir -p "$work/$cpu"
  for tests in "$core_tests" "$codec_tests"; do
    $prefix "$tests" --gtest_filter='*DispatchedScanIsTheOneTheCpuCallsFor' \
      > "$work/$cpu/dispatch" 2>&1 || fail "$cpu: $(basename "$tests") dispatch test failed: $(cat "$work/$cpu/dispatch")"
    chosen=$(sed -n 's/.* variant chosen: //p' "$work/$cpu/dispatch")
    [ -n "$chosen" ] || fail "$cpu: $(basename "$tests") named no variant"
    for variant in $chosen; do
      [ "$variant" = "$expected" ] ||
        fail "$cpu: $(basename "$tests") chose the $variant variant; that CPU calls for $expected"
    done
  done
  for case_line in "${cases[@]}"; do
    IFS='|' read -r name command input <<< "$case_line"
    status=0
    # shellcheck disable=SC2086  # the command and the runner are words
    $prefix $command < "$work/$input" > "$work/$cpu/$name.out" 2> "$work/$cpu/$name.err" || status=$?
    echo "$status" > "$work/$cpu/$name.status"
    if [ "$cpu" != native ]; then
      for part in out err status; do
        cmp -s "$work/native/$name.$part" "$work/$cpu/$name.$part" ||
          fail "$cpu: $name: its ${parts[$part]} differs from the native run's"
      done
    fi
  done
  echo "cpu_variants: $cpu ($expected builds): ${#cases[@]} runs checked"
done
exit "$failed"
