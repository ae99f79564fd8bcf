#!/usr/bin/env bash
# completion.sh CHECK BASH_COMPLETION SCRIPTS U32STREAM RANGE_CHARACTERIZE:
# runs the bash completion of the tools the way bash does, after sourcing
# bash-completion's main script and the scripts in SCRIPTS, as installed.
#   candidates  a table of command lines and the candidates each must get
#   in_step     every option each command's --help lists (and every
#               subcommand, every shape, every value its --help names for
#               an option) is offered, and nothing it does not know; the
#               offered values of --order, --layout and --shapes are
#               accepted; an option given, whole or by a prefix, is not
#               offered again, and after --help, -h or --version nothing is
# The programs run through $EMULATOR where there is one.
set -uo pipefail
check=$1 bash_completion=$2 scripts=$3 u32stream=$4 range_characterize=$5
read -ra emulator <<< "${EMULATOR-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The scripts are written for an interactive bash with bash-completion.
shopt -s extglob progcomp
# shellcheck source=/dev/null
source "$bash_completion" || { echo "cannot source $bash_completion"; exit 1; }
for program in u32stream range-characterize; do
  # shellcheck source=/dev/null
  source "$scripts/$program" || { echo "cannot source $scripts/$program"; exit 1; }
done
# shellcheck source=SCRIPTDIR/../scripts/help_options.sh
source "${BASH_SOURCE[0]%/*}/../scripts/help_options.sh"
# compopt works only under readline; this stand-in notes what was asked.
# shellcheck disable=SC2317
compopt() { compopt_options+=" $*"; }

# offered LINE: the candidates for LINE with the cursor at its end, and
# "(nospace)" if no space is to follow, sorted, one a line. The words are split
# as readline splits them: at white space, and where a run of the
# COMP_WORDBREAKS characters (here '=' and ':') begins or ends, such a run
# being a word of its own.
offered() {
  local line=$1 word="" kind="" character class i
  local -a split_words=()
  for ((i = 0; i < ${#line}; i++)); do
    character=${line:i:1}
    if [[ $character == [[:space:]] ]]; then
      [ -n "$word" ] && split_words+=("$word")
      word="" kind=""
      continue
    fi
    class=text
    [[ $COMP_WORDBREAKS == *"$character"* ]] && class="break"
    if [ -n "$word" ] && [ "$class" != "$kind" ]; then
      split_words+=("$word")
      word=""
    fi
    word+=$character kind=$class
  done
  split_words+=("$word")
  COMP_WORDS=("${split_words[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=() compopt_options=""
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -E 's/.*-F ([^ ]+).*/\1/')
  # As bash calls it: the command, the text after the last break, the word
  # before.
  # shellcheck disable=SC2295
  "$function" "${COMP_WORDS[0]}" "${line##*[$COMP_WORDBREAKS]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  {
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
    [[ $compopt_options != *"-o nospace"* ]] || echo "(nospace)"
  } | sort
}

failed=0
fail() { echo "$*"; failed=1; }
# words TEXT...: the words of TEXT, sorted, one a line.
words() { tr -s '[:space:]' '\n' <<< "$*" | sed '/^$/d' | sort -u; }
# missing LIST FROM: the lines of LIST that FROM lacks.
missing() { comm -23 <(words "$1") <(words "$2"); }
run() { "${emulator[@]}" "$@"; }

# expect LINE EXPECTED: LINE gets exactly the candidates EXPECTED.
expect() {
  local got
  got=$(offered "$1" 2>&1)
  [ "$got" = "$(words "$2")" ] ||
    fail "'$1': expected [$(words "$2" | paste -sd ' ')], got [$(paste -sd ' ' <<< "$got")]"
}

candidates() {
  mkdir -p "$work/files/streams"
  touch "$work"/files/streams/{a,b}.u32 "$work"/files/{grid.svg,grid.png,notes.txt}
  cd "$work/files" || exit 1
  local all_shapes='dense spread2 spread16 spread256 full outlier clusters4'
  local line expected
  # Each row: the command line | the candidates it must get.
  while IFS='|' read -r line expected; do
    [ -n "$line" ] && expect "$line" "$expected"
  done <<ROWS
u32stream |encode decode generate info
u32stream en|encode
u32stream -|-h --help --version
u32stream --v|--version
u32stream --help |
u32stream -h |
u32stream --version -|
u32stream --order |
u32stream generate --la|--layout
u32stream generate --layout |spread outlier clusters:
u32stream generate --layout clu|clusters: (nospace)
u32stream generate --layout clusters:|
u32stream generate --layout clusters:4|
u32stream generate --layout=|spread outlier clusters:
u32stream generate --layout=clu|clusters: (nospace)
u32stream generate --layout=o|outlier
u32stream generate --lay=clu|clusters: (nospace)
u32stream generate --layout clusters:4 --o|--order
u32stream generate --order |random sorted runs
u32stream generate --order=s|sorted
u32stream generate --ord r|random runs
u32stream generate --count |
u32stream generate --cou |
u32stream generate --count 5 --layout spread --|--distinct --min --max --seed --order --help --version
u32stream generate --count=5 --c|
u32stream generate --cou=5 --dis 2 --m|--min --max
u32stream generate --min 1 --m|--max
u32stream generate --m 1 --m|--min --max
u32stream generate --count 5 --help -|
u32stream generate -- |
u32stream encode --|--reference --input --help --version
u32stream encode -|--reference --input -h --help --version
u32stream encode --reference |
u32stream encode --ref=5 -|--input -h --help --version
u32stream encode --reference 5 --input raw -|-h --help --version
u32stream encode --input |text raw
u32stream encode --in=r|raw
u32stream decode --|--output --help --version
u32stream decode --output r|raw
u32stream decode --output raw --|--help --version
u32stream info |--check --json -h --help --version
u32stream info --check |--json -h --help --version
u32stream info --ch -|--json -h --help --version
u32stream info --help -|
u32stream info --he -|
u32stream info -h -|
u32stream info --version |
u32stream bogus --|
u32stream generate --ord |random sorted runs
u32stream generate --lay=o|outlier
u32stream generate --cou 5 --o=runs --|--distinct --min --max --seed --layout --help --version
u32stream generate --m|--min --max
u32stream encode --inp |text raw
u32stream encode --ref |
u32stream info --ch |--json -h --help --version
range-characterize --sh|--shapes
range-characterize --shapes |$all_shapes
range-characterize --sha |$all_shapes
range-characterize --shapes sp|spread2 spread16 spread256
range-characterize --shapes dense,sp|dense,spread2 dense,spread16 dense,spread256
range-characterize --shapes dense,spread2,|dense,spread2,spread16 dense,spread2,spread256 dense,spread2,full dense,spread2,outlier dense,spread2,clusters4
range-characterize --shapes=full,o|full,outlier
range-characterize --shapes=full,f|
range-characterize --t|--trials
range-characterize --trials 2 --t|
range-characterize --tri=2 --t|
range-characterize --|--shapes --max-distinct --ratio --trials --seed --jobs --plot --csv --json --help --version
range-characterize -|--shapes --max-distinct --ratio --trials --seed --jobs --plot --csv --json -h --help --version
range-characterize --shapes dense --jobs=2 streams/a.u32 --|--max-distinct --ratio --trials --seed --plot --csv --json --help --version
range-characterize --max-d 8 --m|
range-characterize --max-distinct |
range-characterize --sha |$all_shapes
range-characterize --pl=g|grid.svg grid.png
range-characterize --tr |
range-characterize --jobs=|
range-characterize --help |
range-characterize -h -|
range-characterize streams/a.u32 --version |
range-characterize |streams grid.svg grid.png notes.txt
range-characterize streams/|streams/a.u32 streams/b.u32
range-characterize --trials 2 streams/a.u32 g|grid.svg grid.png
range-characterize -- |streams grid.svg grid.png notes.txt
range-characterize -- --|
range-characterize --plot |streams grid.svg grid.png
range-characterize --plot=g|grid.svg grid.png
range-characterize --pl=g|grid.svg grid.png
range-characterize --csv |streams grid.svg grid.png notes.txt
range-characterize --csv=n|notes.txt
range-characterize --csv --plot |streams grid.svg grid.png notes.txt
range-characterize --json |streams grid.svg grid.png notes.txt
ROWS
}

# same_set WHAT KIND KNOWN OFFERED: every word of KNOWN (what the program
# names) is in OFFERED, and every word of OFFERED is in KNOWN.
same_set() {
  local what=$1 kind=$2 word
  [ -n "$(words "$3")" ] || { fail "$what names no ${kind}s"; return; }
  for word in $(missing "$3" "$4"); do
    fail "$what: the completion does not offer the $kind $word"
  done
  for word in $(missing "$4" "$3"); do
    fail "$what: the completion offers the $kind $word, unknown to the program"
  done
}

# unique_prefix OPTION OPTIONS: the shortest prefix of OPTION, a long one,
# that no other of OPTIONS starts with.
unique_prefix() {
  local n
  for ((n = 3; n < ${#1}; n++)); do
    [ "$(grep -c -- "^${1:0:n}" <<< "$2")" = 1 ] && { echo "${1:0:n}"; return; }
  done
  echo "$1"
}

# command_in_step COMMAND HELP: what the completion offers after COMMAND
# against what its HELP lists: the options; the values of each option its
# help gives names for ("clusters:C" offered as "clusters:"); and, once an
# option is given, whole or by a prefix, the others alone, or nothing after
# --help, -h or --version.
command_in_step() {
  local command=$1 help=$2 options valued option value choices others
  options=$(help_options "$help")
  valued=$(help_value_options "$help")
  same_set "$command --help" option "$options" "$(offered "$command -")"
  for option in $valued; do
    choices=$(help_choices "$help" "$option" | sed 's/:.*/:/')
    [ -n "$choices" ] || continue
    same_set "$command --help, $option" value "$choices" \
      "$(offered "$command $option " | grep -vx '(nospace)')"
  done
  for option in $options; do
    case $option in
      -h | --help | --version) others="" ;;
      *) others=$(grep -vx -- "$option" <<< "$options") ;;
    esac
    value=""
    grep -qx -- "$option" <<< "$valued" && value=1
    expect "$command $option $value -" "$others"
    [[ $option == --* ]] &&
      expect "$command $(unique_prefix "$option" "$options")${value:+=$value} -" "$others"
  done
}

in_step() {
  local help subcommands="" word sub_help
  help=$(run "$u32stream" --help) || fail "u32stream --help failed"
  # A subcommand is a word starting a line of the help whose own --help
  # works and is not the program's.
  for word in $(sed -nE 's/^[[:space:]]*([a-z][a-z0-9-]*)([[:space:]].*)?$/\1/p' <<< "$help" | sort -u); do
    sub_help=$(run "$u32stream" "$word" --help 2> /dev/null) &&
      [ "$sub_help" != "$help" ] && subcommands+=" $word"
  done
  same_set "u32stream --help" subcommand "$subcommands" "$(offered "u32stream ")"
  same_set "u32stream --help" option "$(help_options "$help")" "$(offered "u32stream -")"
  for word in $subcommands; do
    command_in_step "u32stream $word" "$(run "$u32stream" "$word" --help)"
  done
  command_in_step range-characterize "$(run "$range_characterize" --help)"

  # range-characterize names its shapes when it meets an unknown one.
  local shapes offered_shapes
  shapes=$(run "$range_characterize" --shapes '?' 2>&1 > /dev/null |
           sed -nE 's/.*expected (.*)/\1/p' | sed 's/ (see .*//' | tr -cs 'a-z0-9' '\n' | grep -vxE 'or|and')
  offered_shapes=$(offered "range-characterize --shapes ")
  same_set "range-characterize --shapes '?'" shape "$shapes" "$offered_shapes"
  run "$range_characterize" --shapes "$(paste -sd , <<< "$offered_shapes")" \
    --max-distinct 2 --trials 1 --ratio 1 --jobs 1 > /dev/null ||
    fail "range-characterize refuses the shapes the completion offers"

  local value
  for value in $(offered "u32stream generate --order "); do
    run "$u32stream" generate --count 4 --distinct 2 --order "$value" > /dev/null ||
      fail "u32stream generate refuses the offered --order $value"
  done
  for value in $(offered "u32stream generate --layout "); do
    [[ $value == *: ]] && value+=1
    run "$u32stream" generate --count 4 --distinct 2 --layout "$value" > /dev/null ||
      fail "u32stream generate refuses the offered --layout $value"
  done
}

case $check in
  candidates) candidates ;;
  in_step) in_step ;;
  *) echo "completion.sh: unknown check '$check'"; exit 2 ;;
esac
exit "$failed"
