#!/usr/bin/env bash
# terminal.sh U32STREAM: what u32stream does when its streams are terminals,
# run under script(1) for a pseudo-terminal: generate draws a progress bar
# on a terminal standard error and nowhere else, ends it before reporting a
# failed write, and refuses to write binary data to a terminal standard
# output. A cross build's u32stream runs under the command in $EMULATOR
# (words split at spaces), where that is set.
set -euo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
# The same command as one shell word list, for script -c.
u32stream_line=$(printf '%q ' "${u32stream[@]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# 20 million values, 80 MB: above the size that gets a progress bar.
script -qec "$u32stream_line generate --count 20000000 --distinct 5 > /dev/null" /dev/null \
  < /dev/null > "$work/terminal" 2>&1
if ! tr '\r' '\n' < "$work/terminal" | grep -q '\] 100% '; then
  echo "no progress bar on a terminal:"; cat -v "$work/terminal"; failed=1
fi

"${u32stream[@]}" generate --count 20000000 --distinct 5 > /dev/null 2> "$work/file"
if [ -s "$work/file" ]; then
  echo "progress drawn into a file:"; cat -v "$work/file"; failed=1
fi

# A failed write ends the bar where it stands, and the error has a line of
# its own.
script -qec "$u32stream_line generate --count 20000000 --distinct 5 > /dev/full" /dev/null \
  < /dev/null > "$work/failed" 2>&1 || true
if tr '\r' '\n' < "$work/failed" | grep -q '\] 100% ' ||
   ! tr -d '\r' < "$work/failed" | grep -qx 'u32stream: cannot write standard output: No space left on device'; then
  echo "progress after a failed write:"; cat -v "$work/failed"; failed=1
fi

printf '\1\0\0\0\5\0\0\0\1\0\0\0' > "$work/stream"
for writes_binary in "generate --count 1 --distinct 1" \
                     "decode --output raw < $work/stream"; do
  status=0
  script -qec "$u32stream_line $writes_binary" /dev/null \
    < /dev/null > "$work/refused" 2>&1 || status=$?
  if [ "$status" != 2 ] || ! tr -d '\r' < "$work/refused" | grep -qx \
       "u32stream: standard output is a terminal; redirect it to a file or a pipe for binary output (see 'u32stream ${writes_binary%% *} --help')"; then
    echo "$writes_binary, binary output to a terminal: status $status, said:"
    cat -v "$work/refused"; failed=1
  fi
done
exit "$failed"
