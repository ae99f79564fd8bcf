#!/usr/bin/env bash
# cut_input.sh U32STREAM: an input file cut shorter while decode or encode
# reads it through its mapping ends the run with one line saying so and a
# failing status, and a file encode was writing is left as it was.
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

# name, input file, output file, then the command's arguments. The run is
# stopped once its input is mapped, the input emptied, and the run let go.
check() {
  local name=$1 input=$2 output=$3 status=0
  shift 3
  cp "$input" "$work/input"
  "$u32stream" "$@" < "$work/input" > "$output" 2> "$work/err" &
  runner=$!
  local tries=0
  until grep -q "$work/input" "/proc/$runner/maps" 2> /dev/null; do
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
  : > "$work/input"
  kill -CONT "$runner"
  wait "$runner" || status=$?
  runner=""
  if [ "$status" != 1 ]; then
    echo "$name: exit status $status on an input cut shorter, expected 1" >&2
    failed=1
  fi
  if [ "$(cat "$work/err")" != "$expected" ]; then
    echo "$name: expected only '$expected' on standard error; got:" >&2
    cat "$work/err" >&2
    failed=1
  fi
}

check "decode" "$work/stream.u32" /dev/null decode
check "encode into a file" "$work/text.txt" "$work/encoded" encode
if [ -s "$work/encoded" ]; then
  echo "encode into a file: the file was not left empty" >&2
  failed=1
fi
exit "$failed"
