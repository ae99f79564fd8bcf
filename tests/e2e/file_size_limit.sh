#!/usr/bin/env bash
# file_size_limit.sh U32STREAM RANGE_ESTIMATE: a write past the file-size
# limit (ulimit -f) is a failed write like any other, wherever a program
# writes: one line on standard error saying so, and status 1, never an end
# by SIGXFSZ with no word said; and the file is left as it was, without what
# was written before the failure. A cross build's programs run under the
# command in $EMULATOR (words split at spaces), where that is set.
set -euo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
range_estimate=("${emulator[@]}" "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# 1,000,000 values: a 4 MB stream and about 10 MB of text, past a limit of
# 1 MiB (2,048 blocks of 512 bytes).
"${u32stream[@]}" generate --count 1000000 --distinct 1000 > "$work/stream"
"${u32stream[@]}" decode < "$work/stream" > "$work/text"
grep -v '^#' "$work/text" > "$work/plain"

# Rows: the limit in blocks, the program's name as it reports, and the
# command line, '|' between them.
for row in "2048|u32stream|${u32stream[*]} encode < $work/plain" \
           "2048|u32stream|${u32stream[*]} encode --input raw < $work/stream" \
           "2048|u32stream|${u32stream[*]} decode < $work/stream" \
           "2048|u32stream|${u32stream[*]} decode --output raw < $work/stream" \
           "2048|u32stream|${u32stream[*]} generate --count 1000000 --distinct 5" \
           "0|u32stream|${u32stream[*]} info < $work/stream" \
           "0|range-estimate|${range_estimate[*]} < $work/stream"; do
  IFS='|' read -r blocks program command <<< "$row"
  # Standard error through a pipe, which no file-size limit stops; the
  # output after a line already in the file.
  set +e
  { printf 'kept\n'; ( ulimit -f "$blocks"; bash -c "$command" ); } 2>&1 > "$work/out" | cat > "$work/err"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" != 1 ] || [ "$(wc -l < "$work/err")" != 1 ] ||
     ! grep -qx "$program: cannot write standard output: File too large" "$work/err"; then
    echo "$command, past $blocks blocks: status $status, said:"; cat "$work/err"
    failed=1
  fi
  if [ "$(head -c 100 "$work/out" | tr -d '\0')" != kept ]; then
    echo "$command, past $blocks blocks: left $(wc -c < "$work/out") bytes in the file"
    failed=1
  fi
done
exit "$failed"
