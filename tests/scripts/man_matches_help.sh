#!/usr/bin/env bash
# man_matches_help.sh MAN_DIR PROGRAM...: the options each manual page lists
# are the options the program's --help lists, for the program and for each
# of its subcommands.
# A page's option entries are the .TP tags that start with an option
# ("\-h", "\-\-count"): those under SUBCOMMANDS belong to the .SS subcommand
# they stand in, the others to the program, and to each subcommand too. The
# subcommands the page has are those --help lists, and every option its
# SYNOPSIS shows for a command is one that command takes.
# The programs run through $EMULATOR where there is one.
set -uo pipefail
man_dir=$1
shift
read -ra emulator <<< "${EMULATOR-}"
# shellcheck source=SCRIPTDIR/help_options.sh
source "${BASH_SOURCE[0]%/*}/help_options.sh"

failed=0
fail() { echo "$*"; failed=1; }

# page_entries PAGE: a line "KIND KEY OPTION" for each option PAGE names,
# KIND "entry" (a .TP tag) or "synopsis", KEY the subcommand or "-" for the
# program; and "subcommand NAME" for each subsection of SUBCOMMANDS.
page_entries() {
  awk -v program="${1##*/}" '
    function options(line, kind, key,   words, n, i) {
      gsub(/\\-/, "-", line)
      gsub(/\\f[BIRP]/, "", line)
      sub(/^\.[A-Z]+[ \t]*/, "", line)
      n = split(line, words, /[ \t",|\[\]]+/)
      for (i = 1; i <= n; i++)
        if (words[i] ~ /^--?[[:alnum:]][[:alnum:]-]*$/) print kind, key, words[i]
    }
    /^\.SH/ { section = $0; sub(/^\.SH[ \t]+/, "", section); gsub(/"/, "", section); key = "-"; form = ""; next }
    /^\.SS/ && section == "SUBCOMMANDS" { key = $2; print "subcommand", key; next }
    /^\.TP/ { tag = 1; next }
    tag {
      tag = 0
      if ($0 ~ /^(\.[A-Z]+[ \t]+)?\\-/) options($0, "entry", key)
      next
    }
    section == "SYNOPSIS" {
      program_name = program
      sub(/\.1$/, "", program_name)
      if ($1 == ".B" && $2 == program_name) { form = (NF > 2 ? $3 : "-"); next }
      if ($1 == ".br") { form = ""; next }
      if (form != "") options($0, "synopsis", form)
    }
  ' "$1"
}

# page_options KIND KEY ENTRIES: the options of ENTRIES of that kind and key.
page_options() { awk -v kind="$1" -v key="$2" '$1 == kind && $2 == key { print $3 }' <<< "$3" | sort -u; }

# compare WHAT PAGE_OPTIONS HELP_OPTIONS: the two sets are one.
compare() {
  local option
  for option in $(comm -23 <(sort -u <<< "$2") <(sort -u <<< "$3")); do
    fail "$page lists $option for $1, which '$1 --help' does not"
  done
  for option in $(comm -13 <(sort -u <<< "$2") <(sort -u <<< "$3")); do
    fail "$page does not list $option for $1, which '$1 --help' lists"
  done
}

# check_command COMMAND KEY HELP ENTRIES: the page's entries for KEY (with
# the program's own) and its synopsis for KEY against COMMAND's HELP.
check_command() {
  local command=$1 key=$2 help=$3 entries=$4 listed option
  listed=$(page_options entry - "$entries")
  [ "$key" = - ] || listed+=$'\n'$(page_options entry "$key" "$entries")
  listed=$(sed '/^$/d' <<< "$listed")
  [ -n "$(help_options "$help")" ] || fail "'$command --help' lists no options"
  compare "$command" "$listed" "$(help_options "$help")"
  for option in $(comm -23 <(page_options synopsis "$key" "$entries") <(help_options "$help")); do
    fail "$page shows $option in the SYNOPSIS of $command, which '$command --help' does not list"
  done
}

for program in "$@"; do
  name=${program##*/}
  page=$man_dir/$name.1
  [ -f "$page" ] || { fail "no manual page $page for $program"; continue; }
  entries=$(page_entries "$page")
  help=$("${emulator[@]}" "$program" --help) || { fail "$name --help failed"; continue; }
  check_command "$name" - "$help" "$entries"
  # The subcommands are the first words of the lines under "Subcommands:".
  subcommands=$(sed -n '/^Subcommands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p' <<< "$help" | sort -u)
  page_subcommands=$(awk '$1 == "subcommand" { print $2 }' <<< "$entries" | sort -u)
  for sub in $(comm -23 <(echo "$page_subcommands") <(echo "$subcommands")); do
    fail "$page has the subcommand $sub, which '$name --help' does not list"
  done
  for sub in $(comm -13 <(echo "$page_subcommands") <(echo "$subcommands")); do
    fail "$page has no subsection for the subcommand $sub, which '$name --help' lists"
  done
  for sub in $subcommands; do
    sub_help=$("${emulator[@]}" "$program" "$sub" --help) ||
      { fail "$name $sub --help failed"; continue; }
    check_command "$name $sub" "$sub" "$sub_help" "$entries"
  done
done
exit "$failed"
