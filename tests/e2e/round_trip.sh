#!/usr/bin/env bash
# round_trip.sh U32STREAM RANGE_ESTIMATE: for a set of generate arguments,
# checks that info counts exactly the distinct values asked for, that
# decode | encode gives back the same bytes, and that range-estimate reads
# the stream and prints its reference. Then that decode | encode keeps any
# reference, right or wrong, and drops only trailing bytes, which decode
# counts whole wherever the stream ends in its windows. A cross build's
# programs run under the command in $EMULATOR (words split at spaces), where
# that is set.
set -euo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
estimate=("${emulator[@]}" "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The Windows build's text-mode output (info's, range-estimate's) ends its
# lines in CR LF; decode's is binary, as everywhere.
crlf=0
case "$1" in *.exe) crlf=1 ;; esac
lf_lines() { if [ "$crlf" = 1 ]; then tr -d '\r'; else cat; fi; }

failures=0
check() {
  local args=$1 count distinct
  count=$(sed -E 's/.*--count ([0-9]+).*/\1/' <<<"$args")
  distinct=$(sed -E 's/.*--distinct ([0-9]+).*/\1/' <<<"$args")
  # shellcheck disable=SC2086
  "${u32stream[@]}" generate $args > "$work/stream"
  "${u32stream[@]}" info < "$work/stream" | lf_lines > "$work/info"
  if ! grep -qx "distinct: $distinct" "$work/info" ||
     ! grep -qx "count: $count" "$work/info" ||
     ! grep -qx "reference equals distinct count: yes" "$work/info"; then
    echo "generate $args: info says"; cat "$work/info"; failures=$((failures + 1))
  fi
  "${u32stream[@]}" decode < "$work/stream" > "$work/text"
  "${u32stream[@]}" encode < "$work/text" > "$work/again"
  if ! cmp -s "$work/stream" "$work/again"; then
    echo "generate $args: decode | encode changed the stream"; failures=$((failures + 1))
  fi
  # Without the '# count' and '# reference' lines, encode counts the
  # distinct values itself.
  grep -v '^#' "$work/text" > "$work/plain"
  "${u32stream[@]}" encode < "$work/plain" > "$work/again"
  if ! cmp -s "$work/stream" "$work/again"; then
    echo "generate $args: encode counted the distinct values wrong"; failures=$((failures + 1))
  fi
  # The estimate never exceeds the count nor falls below the distinct count.
  local out value
  out=$("${estimate[@]}" < "$work/stream" | lf_lines)
  value=$(sed -nE 's/^Out: ([0-9]+)\.00$/\1/p' <<<"$out")
  if [ "$(sed -n 2p <<<"$out")" != "Correct: $distinct" ] ||
     [ -z "$value" ] || [ "$value" -gt "$count" ] || [ "$value" -lt "$distinct" ]; then
    echo "generate $args: range-estimate printed"; echo "$out"; failures=$((failures + 1))
  fi
}

for order in random sorted runs; do
  check "--count 1 --distinct 1 --order $order"
  check "--count 1000 --distinct 1000 --order $order"
  check "--count 5000 --distinct 37 --seed 3 --order $order"
  check "--count 70000 --distinct 65536 --min 65536 --max 131071 --order $order"
  check "--count 300000 --distinct 2 --min 0 --max 4294967295 --order $order"
  check "--count 300001 --distinct 299999 --min 4000000000 --order $order"
  check "--count 5000 --distinct 400 --layout outlier --seed 5 --order $order"
  check "--count 70000 --distinct 65536 --min 7 --max 65544 --layout clusters:3 --order $order"
done
for reference in 0 99 4294967295; do
  printf '5 7 5 4294967295 0' | "${u32stream[@]}" encode --reference "$reference" > "$work/stream"
  for input in file pipe; do
    if [ "$input" = file ]; then
      "${u32stream[@]}" decode < "$work/stream" > "$work/text"
    else
      cat "$work/stream" | "${u32stream[@]}" decode > "$work/text"
    fi
    "${u32stream[@]}" encode < "$work/text" > "$work/again"
    if ! cmp -s "$work/stream" "$work/again"; then
      echo "reference $reference, decode from a $input | encode changed the stream"
      failures=$((failures + 1))
    fi
  done
done
"${u32stream[@]}" generate --count 1000 --distinct 10 > "$work/stream"
{ cat "$work/stream"; printf 'abc'; } > "$work/trailing"
"${u32stream[@]}" decode < "$work/trailing" 2> /dev/null | "${u32stream[@]}" encode > "$work/again"
if ! cmp -s "$work/stream" "$work/again"; then
  echo "decode | encode of a stream with trailing bytes is not the stream without them"
  failures=$((failures + 1))
fi
# Trailing bytes counted whole by every reader of a file, where the
# stream ends inside decode's 8 MiB window, at its end (2,097,150 values
# and the count and reference), and past it, with more than a window of
# them after.
for values in 1000 2097150 2097151; do
  "${u32stream[@]}" generate --count "$values" --distinct 3 > "$work/stream"
  for extra in 5 9437184; do
    { cat "$work/stream"; head -c "$extra" /dev/zero; } > "$work/trailing"
    expected="u32stream: warning: ignored $extra bytes after the reference"
    for output in text raw; do
      "${u32stream[@]}" decode --output "$output" < "$work/trailing" 2> "$work/err" > /dev/null
      if [ "$(tr -d '\r' < "$work/err")" != "$expected" ]; then
        echo "decode --output $output of $values values and $extra bytes more: $(cat "$work/err")"
        failures=$((failures + 1))
      fi
    done
  done
done
# decode appending to its own input file reads the file only as long as
# it was: its own output, written before the stream is read whole, is not
# bytes after the reference.
"${u32stream[@]}" generate --count 2000000 --distinct 10 > "$work/stream"
for extra in 0 3; do
  expected=""
  [ "$extra" = 0 ] || expected="u32stream: warning: ignored $extra bytes after the reference"
  for output in text raw; do
    { cat "$work/stream"; head -c "$extra" /dev/zero; } > "$work/own"
    "${u32stream[@]}" decode --output "$output" < "$work/own" > "$work/decoded" 2> /dev/null
    cat "$work/own" "$work/decoded" > "$work/expected"
    "${u32stream[@]}" decode --output "$output" < "$work/own" >> "$work/own" 2> "$work/err"
    if [ "$(tr -d '\r' < "$work/err")" != "$expected" ] || ! cmp -s "$work/expected" "$work/own"; then
      echo "decode --output $output < f >> f with $extra bytes more: said '$(cat "$work/err")'"
      failures=$((failures + 1))
    fi
  done
done

echo "round trip: $failures failures"
[ "$failures" = 0 ]
