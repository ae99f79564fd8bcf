#!/usr/bin/env bash
# Runs range-estimate once as a process and checks its exit status, its
# standard output byte for byte, and its standard error.
#
#   run_case.sh [options] -- COMMAND...
#     --input BYTES     standard input, written as: hex fields ("03000000"),
#                       "zeros:N" (N zero bytes) and "u32:N" (N, 4 bytes LE)
#     --input-text TEXT standard input as text, with \n escapes
#     --pipe            feed the input through a pipe instead of a file
#     --stdin MODE      file (default), closed, directory
#     --stdout MODE     capture (default), full (/dev/full), closed,
#                       broken_pipe (a pipe with no reader left)
#     --status N        expected exit status
#     --expect TEXT     expected standard output, with \n escapes
#     --expect-bytes BYTES  expected standard output, written like --input
#     --expect-regex REGEX  standard output, taken as one string, must match
#     --crlf            expect CR LF line ends (text-mode output on Windows)
#     --crlf-stderr     only on standard error (binary standard output)
#     --error REGEX     standard error must be one line matching REGEX;
#                       without it, standard error must be empty
#   An argument of COMMAND written '' (two single quotes) is passed empty,
#   since CMake drops empty list items.
set -euo pipefail

input="" input_text="" expect_bytes="" expect_regex="" pipe=0 stdin_mode=file stdout_mode=capture status=0 expect="" crlf=0
crlf_stderr=0
error_pattern=""
while [ $# -gt 0 ]; do
  case "$1" in
    --input) input=$2; shift 2 ;;
    --input-text) input_text=$2; shift 2 ;;
    --expect-bytes) expect_bytes=$2; shift 2 ;;
    --expect-regex) expect_regex=$2; shift 2 ;;
    --pipe) pipe=1; shift ;;
    --stdin) stdin_mode=$2; shift 2 ;;
    --stdout) stdout_mode=$2; shift 2 ;;
    --status) status=$2; shift 2 ;;
    --expect) expect=$2; shift 2 ;;
    --crlf) crlf=1; crlf_stderr=1; shift ;;
    --crlf-stderr) crlf_stderr=1; shift ;;
    --error) error_pattern=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run_case.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "run_case.sh: no command" >&2; exit 2; }
command=()
for argument in "$@"; do
  if [ "$argument" = "''" ]; then command+=(""); else command+=("$argument"); fi
done
set -- "${command[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the bytes that a BYTES argument (see --input) describes.
write_bytes() {
  local token
  for token in $1; do
    case "$token" in
      zeros:*) head -c "${token#zeros:}" /dev/zero ;;
      u32:*)
        local v=${token#u32:}
        printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8 & 255)))"
        printf "\\x$(printf %02x $((v >> 16 & 255)))\\x$(printf %02x $((v >> 24 & 255)))"
        ;;
      *) printf "$(printf %s "$token" | sed 's/../\\x&/g')" ;;
    esac
  done
}
if [ -n "$input_text" ]; then
  printf '%b' "$input_text" > "$work/input"
else
  write_bytes "$input" > "$work/input"
fi

actual_status=0
run() {
  case "$stdout_mode" in
    capture) "$@" > "$work/stdout" 2> "$work/stderr" ;;
    full) "$@" > /dev/full 2> "$work/stderr" ;;
    closed) "$@" >&- 2> "$work/stderr" ;;
    broken_pipe)
      # Opening the FIFO read-write first keeps the write-only open from
      # blocking; closing that leaves a pipe nobody reads.
      mkfifo "$work/fifo"
      exec 3<> "$work/fifo" 4> "$work/fifo" 3<&-
      "$@" >&4 2> "$work/stderr" || { local status=$?; exec 4>&-; return $status; }
      exec 4>&-
      ;;
  esac
}
case "$stdin_mode" in
  file)
    if [ "$pipe" = 1 ]; then
      cat "$work/input" | run "$@" || actual_status=$?
    else
      run "$@" < "$work/input" || actual_status=$?
    fi
    ;;
  closed) run "$@" <&- || actual_status=$? ;;
  directory) run "$@" < "$work" || actual_status=$? ;;
esac

failed=0
if [ "$actual_status" != "$status" ]; then
  echo "exit status: expected $status, got $actual_status"
  failed=1
fi

if [ "$stdout_mode" = capture ] && [ -n "$expect_regex" ]; then
  if [ "$crlf" = 1 ]; then
    sed -i 's/\r$//' "$work/stdout"
  fi
  if ! grep -Ezq -- "$expect_regex" "$work/stdout"; then
    echo "standard output does not match /$expect_regex/; got:"
    cat "$work/stdout"
    failed=1
  fi
elif [ "$stdout_mode" = capture ]; then
  if [ -n "$expect_bytes" ]; then
    write_bytes "$expect_bytes" > "$work/expected"
  else
    printf '%b' "$expect" > "$work/expected"
  fi
  if [ "$crlf" = 1 ]; then
    sed -i 's/$/\r/' "$work/expected"
  fi
  if ! cmp -s "$work/expected" "$work/stdout"; then
    echo "standard output differs; expected:"
    od -c "$work/expected"
    echo "got:"
    od -c "$work/stdout"
    failed=1
  fi
fi

if [ "$crlf_stderr" = 1 ]; then
  sed -i 's/\r$//' "$work/stderr"
fi
stderr_lines=$(wc -l < "$work/stderr")
if [ -n "$error_pattern" ]; then
  if [ "$stderr_lines" != 1 ] || ! grep -Eq -- "$error_pattern" "$work/stderr"; then
    echo "standard error: expected one line matching /$error_pattern/, got:"
    cat "$work/stderr"
    failed=1
  fi
elif [ -s "$work/stderr" ]; then
  echo "standard error: expected nothing, got:"
  cat "$work/stderr"
  failed=1
fi
exit "$failed"
