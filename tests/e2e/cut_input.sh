#!/usr/bin/env bash
# cut_input.sh U32STREAM: an input file cut shorter while decode or encode
# reads it, through its mapping or (a raw array) read in turn, ends the run
# with one line saying so and a failing status, and a file either was
# writing is left as it was.
set -euo pipefail
u32stream=$1
expected="u32stream: standard input's file was cut shorter while it was read"
work=$(mktemp -d)
runner=""  # the run stopped, should the script end before it goes on
end() {
  [ -z "$runner" ] || kill -CONT "$runner" 2> /dev/null || true
  rm -rf "$work"
}
trap end EXIT
failed=0

"$u32stream" generate --count 20000000 --distinct 1000000 --seed 3 > "$work/stream.u32"
"$u32stream" decode < "$work/stream.u32" > "$work/text.txt"

# name, what is done while the run is stopped (cut: its input emptied;
# TERM: the signal sent), input file, output file, then the command's
# arguments. The run is stopped once its input is mapped (and, with
# written=1, once its output file has bytes), and let go.
written=0
check() {
  local name=$1 action=$2 input=$3 output=$4 status=0
  shift 4
  cp "$input" "$work/input"
  "$u32stream" "$@" < "$work/input" > "$output" 2> "$work/err" &
  runner=$!
  local tries=0
  until grep -q "$work/input" "/proc/$runner/maps" 2> /dev/null &&
        { [ "$written" = 0 ] || [ -s "$output" ]; }; do
    tries=$((tries + 1))
    if [ "$tries" -gt 5000 ] || ! kill -0 "$runner" 2> /dev/null; then
      echo "$name: the input was never seen mapped" >&2
      failed=1
      wait "$runner" || true
      runner=""
      return
    fi
  done
  kill -STOP "$runner"
  local want_status=1 want_error=$expected
  if [ "$action" = TERM ]; then
    kill -TERM "$runner"
    want_status=143 want_error=""
  else
    : > "$work/input"
  fi
  kill -CONT "$runner"
  wait "$runner" || status=$?
  runner=""
  if [ "$status" != "$want_status" ]; then
    echo "$name: exit status $status, expected $want_status" >&2
    failed=1
  fi
  if [ "$(cat "$work/err")" != "$want_error" ]; then
    echo "$name: expected only '$want_error' on standard error; got:" >&2
    cat "$work/err" >&2
    failed=1
  fi
  if [ "$output" != /dev/null ] && [ -s "$output" ]; then
    echo "$name: the file was not left empty" >&2
    failed=1
  fi
}

check "decode" cut "$work/stream.u32" /dev/null decode
# decode into a file, stopped once it has written some of its text.
written=1
check "decode into a file" cut "$work/stream.u32" "$work/decoded" decode
written=0
# encode writes a block while it parses the next: the cut must not come
# between a write begun and its end. A few times over, as the moment the
# run is stopped falls anywhere.
for round in 1 2 3; do
  check "encode into a file, round $round" cut "$work/text.txt" "$work/encoded" encode
  check "encode into a file ended by a signal, round $round" TERM "$work/text.txt" \
    "$work/encoded" encode
done

# A raw array read (not mapped) into a file, cut shorter once some of its
# stream is written: one line says so, and the file is cut back.
"$u32stream" decode --output raw < "$work/stream.u32" > "$work/raw"
cut_rounds=0
for round in 1 2 3; do
  cp "$work/raw" "$work/input"
  "$u32stream" encode --input raw --reference 1 < "$work/input" > "$work/encoded" 2> "$work/err" &
  runner=$!
  until [ "$(stat -c %s "$work/encoded")" -gt 8 ] || ! kill -0 "$runner" 2> /dev/null; do :; done
  kill -STOP "$runner" 2> /dev/null || true
  : > "$work/input"
  kill -CONT "$runner" 2> /dev/null || true
  status=0
  wait "$runner" || status=$?
  runner=""
  if [ "$status" = 0 ] && [ ! -s "$work/err" ]; then
    continue  # done before it was stopped: nothing was cut
  fi
  cut_rounds=$((cut_rounds + 1))
  if [ "$status" != 1 ] || [ -s "$work/encoded" ] ||
     ! grep -q "^u32stream: raw input was cut shorter while it was read: its length was 20000000 values, but [0-9]* were read$" "$work/err"; then
    echo "raw encode cut shorter, round $round: status $status, $(wc -c < "$work/encoded") bytes left, said:" >&2
    cat "$work/err" >&2
    failed=1
  fi
done
# Its 80 MB go out a block at a time: a run stopped once its first block
# is out has most of its input yet to read.
if [ "$cut_rounds" = 0 ]; then
  echo "raw encode: every run ended before it was stopped" >&2
  failed=1
fi
exit "$failed"
