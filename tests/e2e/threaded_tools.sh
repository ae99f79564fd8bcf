#!/usr/bin/env bash
# threaded_tools.sh U32STREAM RANGE_CHARACTERIZE: each program's threaded
# paths on small inputs, for ThreadSanitizer's build above all: a round trip
# generate | decode | encode | info --check, from files and from pipes, and
# a small grid on several jobs. Every step must give what the one before
# it made. A cross build's programs run under the command in $EMULATOR
# (words split at spaces), where that is set.
set -euo pipefail
read -ra emulator <<< "${EMULATOR:-}"
u32stream=("${emulator[@]}" "$1")
characterize=("${emulator[@]}" "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Past the counter's block of 2^20 values, so that info and encode count
# on the team, and past the parser's and decode's thresholds for parts.
"${u32stream[@]}" generate --count 1500000 --distinct 600000 > "$work/stream"
"${u32stream[@]}" decode < "$work/stream" > "$work/text"
"${u32stream[@]}" encode < "$work/text" > "$work/encoded"
cmp "$work/stream" "$work/encoded"
# shellcheck disable=SC2002 # a pipe, not a file, is what is read
cat "$work/stream" | "${u32stream[@]}" decode | "${u32stream[@]}" encode > "$work/piped"
cmp "$work/stream" "$work/piped"
"${u32stream[@]}" info --check < "$work/stream" > /dev/null
# shellcheck disable=SC2002
cat "$work/stream" | "${u32stream[@]}" info --check > /dev/null
"${characterize[@]}" --max-distinct 64 --trials 2 --jobs 1 > "$work/one"
"${characterize[@]}" --max-distinct 64 --trials 2 --jobs 4 > "$work/four"
cmp "$work/one" "$work/four"
