#!/usr/bin/env bash
# encode_into_file.sh U32STREAM [memory]: encode into a regular file written at its
# end, where the values go out as they are read and the count is set last,
# writes the same bytes as into a pipe, keeps what the file held before,
# and on any failure (bad text early, midway or at the end, a write past
# the file-size limit, a signal, and with "memory" too little memory under
# ulimit -v, natively only) leaves the file as it was, or with standard
# error into the same file (2>&1) holds the message alone. A cross build's
# u32stream runs under the command in $EMULATOR (words split at spaces),
# where that is set.
set -euo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
memory=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Long enough for several of encode's 16 MiB blocks, so that values have
# gone out before the text ends.
"${u32stream[@]}" generate --count 2000000 --distinct 700000 --seed 7 > "$work/stream"
"${u32stream[@]}" decode < "$work/stream" > "$work/referenced"
head -n -1 "$work/referenced" > "$work/counted"
grep -v '^#' "$work/referenced" > "$work/plain"
printf '5\n7 9\n5\n' > "$work/small"
: > "$work/empty"
# The last line looked for: alone, without a line end, with blanks after,
# and a number too large for a reference (an error either way).
printf '# reference 5' > "$work/reference_alone"
printf '5\n7\n# reference 2' > "$work/reference_unended"
printf '5\n7\n# reference 2  \n' > "$work/reference_blanks"
"${u32stream[@]}" decode --output raw < "$work/stream" > "$work/raw"

# name|arguments|input: written into a file, then into a pipe, and compared.
while IFS='|' read -r name arguments input; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  "${u32stream[@]}" $arguments < "$work/$input" > "$work/file"
  # shellcheck disable=SC2086
  "${u32stream[@]}" $arguments < "$work/$input" | cat > "$work/piped"
  if ! cmp -s "$work/file" "$work/piped"; then
    echo "$name: into a file and into a pipe differ"
    failed=1
  fi
  # After bytes already in the file: they stay, the stream follows.
  # shellcheck disable=SC2086
  { printf 'HEAD'; "${u32stream[@]}" $arguments < "$work/$input"; } > "$work/headed"
  if ! cmp -s "$work/headed" <(printf 'HEAD'; cat "$work/piped"); then
    echo "$name: after 4 bytes in the file, not those bytes and the stream"
    failed=1
  fi
done << 'EOF'
count line, reference given|encode --reference 12|counted
count line, counted|encode|counted
reference line, no reference given|encode|referenced
reference line and --reference|encode --reference 3|referenced
plain numbers, reference given|encode --reference 12|plain
plain numbers, counted|encode|plain
a short text, reference given|encode --reference 2|small
no values, reference given|encode --reference 0|empty
only a reference line|encode|reference_alone
a reference line without a line end|encode|reference_unended
a reference line with blanks after|encode|reference_blanks
raw, reference given|encode --input raw --reference 12|raw
raw, counted|encode --input raw|raw
EOF
# A raw array from a pipe into a file streams too.
"${u32stream[@]}" encode --input raw --reference 12 < "$work/raw" > "$work/piped"
cat "$work/raw" | "${u32stream[@]}" encode --input raw --reference 12 > "$work/file"
if ! cmp -s "$work/file" "$work/piped"; then
  echo "raw from a pipe into a file: not the stream from the file"
  failed=1
fi
# A raw array's stream appended to the array's own file (< f >> f) is of
# the array as long as it was: the stream's own bytes are not read as more
# values.
cp "$work/raw" "$work/own"
"${u32stream[@]}" encode --input raw --reference 12 < "$work/raw" > "$work/raw_stream"
status=0
"${u32stream[@]}" encode --input raw --reference 12 < "$work/own" >> "$work/own" 2> "$work/err" || status=$?
if [ "$status" != 0 ] || [ -s "$work/err" ] || ! cmp -s "$work/own" <(cat "$work/raw" "$work/raw_stream"); then
  echo "raw onto its own end: status $status, $(wc -c < "$work/own") bytes, said:"
  cat "$work/err"
  failed=1
fi
# An appending file is written as a pipe is: whole at the end.
printf 'HEAD' > "$work/appended"
"${u32stream[@]}" encode --reference 12 < "$work/counted" >> "$work/appended"
"${u32stream[@]}" encode --reference 12 < "$work/counted" > "$work/piped"
if ! cmp -s "$work/appended" <(printf 'HEAD'; cat "$work/piped"); then
  echo "appending: not the bytes before and the stream"
  failed=1
fi

# Failing texts: a bad byte in the first line, one past the first blocks,
# and a '# count' that the values disagree with, seen at the end.
printf 'x\n' > "$work/bad_early"
awk 'NR == 1900000 { print "12x" } { print }' "$work/counted" > "$work/bad_midway"
{ echo "# count 2000001"; tail -n +2 "$work/counted"; } > "$work/bad_count"
head -c 1001 "$work/raw" > "$work/bad_raw"
# Ending with a '# reference' line, which is looked for first: the values
# then go out as they are read too.
awk 'NR == 1900000 { print "12x" } { print }' "$work/referenced" > "$work/bad_referenced"
{ head -n -1 "$work/referenced"; echo "# reference 4"; tail -n 1 "$work/referenced"; } > "$work/two_references"
# name|arguments|input|what it says
while IFS='|' read -r name arguments input said; do
  [ -n "$name" ] || continue
  # shared: standard error into the file too, where the message stays
  # alone, the stream never begun.
  for before in new HEAD shared; do
    rm -f "$work/file"
    status=0
    if [ "$before" = shared ]; then
      # shellcheck disable=SC2086
      "${u32stream[@]}" $arguments < "$work/$input" > "$work/file" 2>&1 || status=$?
      # The message alone: the file starts with it.
      [ "$(head -c 11 "$work/file")" = "u32stream: " ] || status="$status, the file not the message alone"
      cp "$work/file" "$work/err"
      : > "$work/file"
    elif [ "$before" = new ]; then
      # shellcheck disable=SC2086
      "${u32stream[@]}" $arguments < "$work/$input" > "$work/file" 2> "$work/err" || status=$?
    else
      # shellcheck disable=SC2086
      { printf 'HEAD'; "${u32stream[@]}" $arguments < "$work/$input" 2> "$work/err" || status=$?; } > "$work/file"
    fi
    expected=$([ "$before" != HEAD ] || printf 'HEAD')
    if [ "$status" != 1 ] || [ "$(cat "$work/file")" != "$expected" ] ||
       [ "$(wc -l < "$work/err")" != 1 ] || ! grep -q "^u32stream: $said" "$work/err"; then
      echo "$name, file $before: status $status, $(wc -c < "$work/file") bytes in the file, said:"
      cat "$work/err"
      failed=1
    fi
  done
done << 'EOF'
bad text early|encode --reference 1|bad_early|line 1: 'x' is not a decimal number
bad text midway|encode --reference 1|bad_midway|line 1900000: '12x' is not a decimal number
'# count' disagreeing at the end|encode --reference 1|bad_count|'# count 2000001' on line 1, but the text holds 2000000 values
bad text midway, ending with a reference line|encode|bad_referenced|line 1900000: '12x' is not a decimal number
two reference lines at the end|encode|two_references|line 2000003: a second '# reference' line (the first is on line 2000002)
raw, a partial value at the end|encode --input raw --reference 1|bad_raw|raw input is 1001 bytes
EOF
# From a pipe the raw array's length is seen only at its end.
status=0
cat "$work/bad_raw" | "${u32stream[@]}" encode --input raw --reference 1 > "$work/file" 2> "$work/err" || status=$?
if [ "$status" != 1 ] || [ -s "$work/file" ] || ! grep -q "^u32stream: raw input is 1001 bytes" "$work/err"; then
  echo "raw from a pipe, a partial value at the end: status $status, $(wc -c < "$work/file") bytes in the file"
  cat "$work/err"
  failed=1
fi

# A write past the file-size limit (4 MiB, the stream being 8 MB) fails
# midway, and the file is cut back.
status=0
( ulimit -f 4096; "${u32stream[@]}" encode --reference 1 < "$work/counted" > "$work/file" ) 2> "$work/err" || status=$?
if [ "$status" != 1 ] || [ -s "$work/file" ] || ! grep -q "^u32stream: " "$work/err"; then
  echo "past the file-size limit: status $status, $(wc -c < "$work/file") bytes in the file, said:"
  cat "$work/err"
  failed=1
fi

# Too little memory for encode's blocks: the file keeps its bytes.
if [ "$memory" = memory ]; then
  status=0
  { printf 'HEAD'; ( ulimit -v 30000; MALLOC_ARENA_MAX=1 "${u32stream[@]}" encode --reference 1 < "$work/counted" ) 2> "$work/err" || status=$?; } > "$work/file"
  if [ "$status" != 1 ] || [ "$(cat "$work/file")" != HEAD ] || ! grep -q "^u32stream: out of memory" "$work/err"; then
    echo "under 30000 KiB: status $status, $(wc -c < "$work/file") bytes in the file, said:"
    cat "$work/err"
    failed=1
  fi
fi

# Ended by a signal once values have gone out, while it waits for more
# input: the file is cut back too.
mkfifo "$work/fifo"
( printf 'HEAD'; exec "${u32stream[@]}" encode --reference 1 ) < "$work/fifo" > "$work/file" 2> "$work/err" &
encoder=$!
( cat "$work/counted"; exec sleep 60 ) > "$work/fifo" &
feeder=$!
for _ in $(seq 200); do
  [ "$(wc -c < "$work/file")" -gt 4 ] && break
  sleep 0.05
done
written=$(wc -c < "$work/file")
kill -TERM "$encoder"
status=0
wait "$encoder" || status=$?
# The feeder may be gone already: its cat meets the fifo's closed end.
kill "$feeder" 2> /dev/null || true
wait "$feeder" 2> /dev/null || true
if [ "$written" -le 4 ] || [ "$status" != 143 ] || [ "$(cat "$work/file")" != HEAD ]; then
  echo "ended by a signal: $written bytes written, status $status, $(wc -c < "$work/file") bytes left in the file"
  failed=1
fi
exit "$failed"
