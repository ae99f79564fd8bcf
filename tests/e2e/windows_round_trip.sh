#!/usr/bin/env bash
# windows_round_trip.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR: the Windows
# build's u32stream and range-estimate under Wine, against the Linux
# build's on the same inputs. For each set of generate arguments: generate,
# decode (from a file and from a pipe), encode of that text, info --check,
# decode --output raw and encode --input raw of those bytes, and
# range-estimate. Streams, decode's text and raw arrays must be the same
# bytes; info's and range-estimate's text, written in text mode on Windows,
# the same once its CR LF line ends are LF; exit statuses and standard
# error alike. Then encode of text with CR LF line ends, as a Windows
# editor saves it, on both; the null device read and written; and
# range-characterize refusing standard output's file as an output. Wine
# runs with WINEDEBUG=-all in the prefix WINEPREFIX names (Wine's own where
# unset); $WINE names the program.
set -euo pipefail
if [ $# != 2 ]; then
  echo "usage: windows_round_trip.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR" >&2
  exit 2
fi
wine=${WINE:-$(command -v wine64 || command -v wine || true)}
[ -n "$wine" ] || { echo "windows_round_trip.sh: no wine on the PATH" >&2; exit 1; }
export WINEDEBUG=-all
linux_u32stream=$1/tools/u32stream
linux_estimate=$1/src/range-estimate
windows_u32stream=$2/tools/u32stream.exe
windows_estimate=$2/src/range-estimate.exe
for program in "$linux_u32stream" "$linux_estimate" "$windows_u32stream" "$windows_estimate"; do
  [ -f "$program" ] || { echo "windows_round_trip.sh: $program is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

# run SYSTEM NAME INPUT PROGRAM ARGS...: PROGRAM (u32stream or
# range-estimate) of SYSTEM (linux or windows) with INPUT on standard input
# ("-" for none; "|FILE" through a pipe), into $work/SYSTEM.NAME.out, .err
# and .status. Windows' text-mode line ends are taken off the standard error
# here, off standard output by the caller where it is text.
run() {
  local system=$1 name=$2 input=$3 program=$4
  shift 4
  local command=()
  if [ "$system" = windows ]; then
    command=("$wine")
    [ "$program" = u32stream ] && command+=("$windows_u32stream") || command+=("$windows_estimate")
  else
    [ "$program" = u32stream ] && command=("$linux_u32stream") || command=("$linux_estimate")
  fi
  local out=$work/$system.$name status=0
  # shellcheck disable=SC2002 # a pipe, not a file, is what is read
  case "$input" in
    -) "${command[@]}" "$@" < /dev/null > "$out.out" 2> "$out.err" || status=$? ;;
    \|*) cat "${input#|}" | "${command[@]}" "$@" > "$out.out" 2> "$out.err" || status=$? ;;
    *) "${command[@]}" "$@" < "$input" > "$out.out" 2> "$out.err" || status=$? ;;
  esac
  echo "$status" > "$out.status"
  [ "$system" = windows ] && sed -i 's/\r$//' "$out.err"
  return 0
}

# same NAME [text] INPUT PROGRAM ARGS...: runs both builds and compares
# what they wrote; with "text", standard output as text.
same() {
  local name=$1 text=0
  shift
  if [ "$1" = text ]; then
    text=1
    shift
  fi
  run linux "$name" "$@"
  run windows "$name" "$@"
  [ "$text" = 1 ] && sed -i 's/\r$//' "$work/windows.$name.out"
  local part label
  for part in out err status; do
    case "$part" in
      out) label="standard output" ;;
      err) label="standard error" ;;
      status) label="exit status" ;;
    esac
    cmp -s "$work/linux.$name.$part" "$work/windows.$name.$part" ||
      fail "$name: $label differs; Linux, then Windows:" $'\n' \
        "$(head -c 160 "$work/linux.$name.$part" | od -c)" $'\n' \
        "$(head -c 160 "$work/windows.$name.$part" | od -c)"
  done
}

check() {
  local id=$1 args=$2
  # shellcheck disable=SC2086
  same "$id.generate" - u32stream generate $args
  local stream=$work/linux.$id.generate.out
  same "$id.decode" "$stream" u32stream decode
  same "$id.decode_piped" "|$stream" u32stream decode
  same "$id.encode" "$work/linux.$id.decode.out" u32stream encode
  cmp -s "$stream" "$work/windows.$id.encode.out" ||
    fail "$id: decode | encode under Wine changed the stream"
  same "$id.info" text "$stream" u32stream info --check
  same "$id.info_piped" text "|$stream" u32stream info --check
  same "$id.decode_raw" "$stream" u32stream decode --output raw
  same "$id.encode_raw" "|$work/linux.$id.decode_raw.out" u32stream encode --input raw
  cmp -s "$stream" "$work/windows.$id.encode_raw.out" ||
    fail "$id: decode --output raw | encode --input raw under Wine changed the stream"
  same "$id.estimate" text "$stream" range-estimate
}

check one "--count 1 --distinct 1"
check sorted "--count 5000 --distinct 37 --seed 3 --order sorted"
check runs "--count 70000 --distinct 65536 --min 65536 --max 131071 --order runs"
check top "--count 300001 --distinct 299999 --min 4000000000"
check outlier "--count 5000 --distinct 400 --layout outlier --seed 5"
check clusters "--count 70000 --distinct 65536 --min 7 --max 65544 --layout clusters:3"
# Values whose bytes are CR (0d), LF (0a) and Ctrl-Z (1a), which text mode
# would change.
check line_end_bytes "--count 3000 --distinct 4 --min 168430090 --max 168430093"
check control_z "--count 1000 --distinct 2 --min 437918234 --max 437918235"

# Text as a Windows editor saves it, CR LF line ends and all.
printf '# count 3\r\n5\r\n7\r\n5\r\n# reference 2\r\n' > "$work/crlf.txt"
same crlf_text "$work/crlf.txt" u32stream encode
# A stream with trailing bytes, and a short one: the same warning or error.
{ cat "$work/linux.sorted.generate.out"; printf 'abc'; } > "$work/trailing"
same trailing "$work/trailing" u32stream decode
same trailing_info text "$work/trailing" u32stream info --check
head -c 30 "$work/linux.sorted.generate.out" > "$work/short"
same short "$work/short" u32stream decode --output raw
same short_estimate text "$work/short" range-estimate

# The null device is a character device but no terminal: read as an empty
# file, and written to as binary output is.
same null_estimate text /dev/null range-estimate
same null_decode /dev/null u32stream decode
for system in linux windows; do
  status=0
  if [ "$system" = windows ]; then
    "$wine" "$windows_u32stream" generate --count 5 --distinct 2 > /dev/null 2> "$work/null_output.err" || status=$?
  else
    "$linux_u32stream" generate --count 5 --distinct 2 > /dev/null 2> "$work/null_output.err" || status=$?
  fi
  [ "$status" = 0 ] && [ ! -s "$work/null_output.err" ] ||
    fail "$system: generate into the null device: status $status, $(cat "$work/null_output.err")"
done

# range-characterize refuses an output that is standard output's file, as
# cmd redirects it, before the table could be lost under it.
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
status=0
"$wine" cmd /c "$(windows_path "$2/tools/range-characterize.exe") --max-distinct 2 --csv $(windows_path "$work/table.txt") > $(windows_path "$work/table.txt")" \
  2> "$work/cmd.err" || status=$?
grep -q "^range-characterize: --csv: '.*table.txt' is the file standard output goes to; expected a file of its own" "$work/cmd.err" &&
  [ "$status" = 2 ] && [ ! -s "$work/table.txt" ] ||
  fail "--csv as standard output's file under cmd: status $status, $(grep range-characterize "$work/cmd.err")"

echo "windows round trip: $failures failures"
[ "$failures" = 0 ]
